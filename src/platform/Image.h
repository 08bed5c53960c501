#pragma once

#include <memory>
#include <string>
#include <string_view>

class QIcon;

// An image from the resources or from a file. Images are shared and never change.

namespace platform {

class Image {
  public:
    // The image `name` among the resources' images (name.svg, name.png or name.tiff under
    // images/). The same name always gives the same shared image; an unknown name gives null.
    // SVG is drawn by Qt's SVG library itself, at any size, with no image plugin. An image that
    // cannot be shown is named on standard error, with why, once.
    static std::shared_ptr<const Image> imageNamed(std::string_view name);
    // The image in the file at `path`; a relative path is looked up in the resources. Null when
    // the file is missing or unreadable. A picture file "name.png" may have a "name@2x.png" of
    // twice its size beside it, which a screen scaled by 2 draws.
    static std::shared_ptr<const Image> fromFile(const std::string& path);

    // `name` is what the image stands for, e.g. "Valid": screen readers read it out where the
    // image is shown, unless the table that shows it gives words of its own.
    explicit Image(std::unique_ptr<QIcon> icon, std::string name = {});
    ~Image();
    const QIcon& icon() const { return *icon_; }
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<QIcon> icon_;
    std::string name_;
};

}  // namespace platform
