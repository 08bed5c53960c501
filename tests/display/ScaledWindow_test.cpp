// The window on a screen scaled by 2 (ctest runs this with QT_SCALE_FACTOR=2): pictures drawn
// at the screen's pixels, and no text cut short, in English and in every language shipped.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include "InfoController.h"
#include "app/LaunchedApp.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Nib.h"
#include "platform/qt/Translations.h"

namespace {

std::unique_ptr<platform::Nib> loadInfoPanel(InfoController& owner) {
    const auto path = platform::Bundle::pathForResource("InfoPanel.nib");
    if (!path) {
        ADD_FAILURE() << "InfoPanel.nib is not among the resources";
        return nullptr;
    }
    auto nib = platform::Nib::load(*path, {&owner}, {});
    EXPECT_TRUE(nib) << nib.error();
    return nib ? std::move(*nib) : nullptr;
}

TEST(ScaledByTwo, TheInfoPanelsIconIsDrawnAtTheScreensPixels) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    InfoController owner;
    const auto nib = loadInfoPanel(owner);
    ASSERT_TRUE(nib);
    const auto* icon = nib->topLevelWindow()->widget()->findChild<QLabel*>("iconLabel");
    ASSERT_NE(icon, nullptr);
    const QPixmap pixmap = icon->pixmap();
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.size(), pixmap.deviceIndependentSize().toSize() * 2);
}

TEST(ScaledByTwo, TheApplicationIconIsDrawnFromItsOwnPixelsNotStretched) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    const auto icon = platform::Image::fromFile("icons/chimora-48.png");
    ASSERT_NE(icon, nullptr);
    const auto doubled = platform::Bundle::pathForResource("icons/chimora-48@2x.png");
    ASSERT_TRUE(doubled);
    const QImage expected(QString::fromStdString(*doubled));
    ASSERT_EQ(expected.size(), QSize(96, 96));
    // At the size the due panel draws it.
    const QPixmap pixmap = icon->icon().pixmap(48, 48);
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(96, 96));
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Every text of `window` fits the room its control has once the window is laid out.
void expectNothingCut(QWidget* window, const std::string& where) {
    window->show();
    QApplication::processEvents();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width())
                << where << ": \"" << label->text().toStdString() << "\"";
        }
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where << ": \"" << button->text().toStdString() << "\"";
        }
    }
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (box->isVisible() && !box->title().isEmpty()) {
            EXPECT_GE(box->width(), box->minimumSizeHint().width())
                << where << ": \"" << box->title().toStdString() << "\"";
        }
    }
    for (const QTableView* table : window->findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        const int margins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(section),
                      header->fontMetrics().horizontalAdvance(title) + margins)
                << where << ": column \"" << title.toStdString() << "\"";
        }
    }
    window->hide();
}

TEST(ScaledByTwo, NoTextIsCutInAnyLanguageShipped) {
    for (const QString& language : QStringList{"C"} + platform::Translations::available()) {
        const std::string name = language.toStdString();
        const platform::Translations translations(QStringList{language});
        const app_test::LaunchedApp app(app_test::kDefaultStart, false);
        ASSERT_TRUE(app.loaded());
        expectNothingCut(app.ui.mainWindow->widget(), name + ", main window");

        InfoController owner;
        const auto info = loadInfoPanel(owner);
        ASSERT_TRUE(info);
        expectNothingCut(info->topLevelWindow()->widget(), name + ", info panel");
    }
}

}  // namespace
