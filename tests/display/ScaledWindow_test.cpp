// The window on a screen scaled by 2 (ctest runs this with QT_SCALE_FACTOR=2, and the WindowFit
// cases again unscaled): pictures drawn at the screen's pixels, and no text cut short, nothing
// overlapping and nothing out of reach, in English and in every language shipped, at the
// desktop's default font and at a large one.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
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

// An application font for the length of a test.
class ScopedApplicationFont {
  public:
    explicit ScopedApplicationFont(const QFont& font) : old_(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~ScopedApplicationFont() { QApplication::setFont(old_); }
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

  private:
    const QFont old_;
};

QFont withPointSize(int points) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    return font;
}

// Whether `widget` and every widget it lies in is shown, and it lies within each of them.
bool reachable(const QWidget* widget) {
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        if (!w->isVisible() || !w->parentWidget()->rect().contains(w->geometry())) {
            return false;
        }
    }
    return true;
}

// Every text of `window` fits the room its control has once the window is laid out, no two
// controls side by side overlap, and each lies inside the window.
void expectNothingCut(QWidget* window, const std::string& where) {
    window->show();
    QApplication::processEvents();
    const QSize needed = window->minimumSizeHint();
    EXPECT_GE(window->width(), needed.width())
        << where << ": the window is narrower than its contents";
    EXPECT_GE(window->height(), needed.height())
        << where << ": the window is lower than its contents";
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width())
                << where << ": \"" << label->text().toStdString() << "\"";
            EXPECT_GE(label->height(), label->minimumSizeHint().height())
                << where << ": \"" << label->text().toStdString() << "\"";
        }
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where << ": \"" << button->text().toStdString() << "\"";
            EXPECT_GE(button->height(), button->minimumSizeHint().height())
                << where << ": \"" << button->text().toStdString() << "\"";
        }
    }
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (box->isVisible() && !box->title().isEmpty()) {
            EXPECT_GE(box->width(), box->minimumSizeHint().width())
                << where << ": \"" << box->title().toStdString() << "\"";
            EXPECT_GE(box->height(), box->minimumSizeHint().height())
                << where << ": \"" << box->title().toStdString() << "\"";
        }
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow()) {
            continue;
        }
        // What the window last told a screen reader (Add's confirmation) is shown to it alone,
        // and takes no room.
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            accessible != nullptr && accessible->role() == QAccessible::Notification) {
            EXPECT_TRUE(widget->size().isEmpty()) << where << ": a notification takes room";
            continue;
        }
        EXPECT_TRUE(reachable(widget)) << where << ": " << widget->metaObject()->className() << " "
                                       << widget->objectName().toStdString() << " is out of sight";
        // Controls placed by a layout never overlap one another.
        if (!widget->parentWidget()->layout()) {
            continue;
        }
        for (const QObject* other : widget->parentWidget()->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(other);
            if (sibling && sibling != widget && sibling->isVisible() && !sibling->isWindow() &&
                widget->geometry().intersects(sibling->geometry())) {
                ADD_FAILURE() << where << ": " << widget->objectName().toStdString() << " overlaps "
                              << sibling->objectName().toStdString();
            }
        }
    }
    for (const QTableView* table : window->findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        // The selected row's titles are drawn in bold.
        QFont bold = header->font();
        bold.setBold(true);
        const QFontMetrics titleMetrics(bold);
        const int headerMargins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // A cell's text or image has the focus frame's margin and one pixel on each side.
        const int cellMargins =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        for (int section = 0; section < header->count(); ++section) {
            const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
            const std::string column = where + ": column \"" + title.toStdString() + "\"";
            EXPECT_GE(header->sectionSize(section),
                      titleMetrics.horizontalAdvance(title) + headerMargins)
                << column;
            const QModelIndex cell = table->model()->index(0, section);
            if (cell.data(Qt::DecorationRole).isValid()) {
                EXPECT_GE(header->sectionSize(section), table->iconSize().width() + cellMargins)
                    << column;
            }
            // A column of times such as 01:00:05.
            if (cell.data().toString().count(':') == 2) {
                EXPECT_GE(header->sectionSize(section),
                          table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) +
                              cellMargins)
                    << column;
            }
        }
        if (table->model()->rowCount() > 0) {
            EXPECT_GE(table->rowHeight(0),
                      std::max(table->fontMetrics().height(), table->iconSize().height()))
                << where << ": rows";
        }
        // Every column is in sight: the table needs no scrolling sideways.
        EXPECT_LE(header->length(), table->viewport()->width()) << where << ": columns scroll";
    }
    window->hide();
}

// The main window with one reminder listed and its row selected, whose column titles are then
// drawn in bold.
void expectMainWindowWhole(app_test::LaunchedApp& app, const std::string& where) {
    ASSERT_NE(app.add({.message = "Tea is ready", .hours = 1, .seconds = 5}), nullptr);
    app.clickRow(0);
    QApplication::processEvents();
    ASSERT_EQ(app.ui.remindersTable->view()->selectionModel()->selectedRows().size(), 1);
    expectNothingCut(app.ui.mainWindow->widget(), where + ", main window");
}

TEST(WindowFit, NoTextIsCutInAnyLanguageShippedAtTheDefaultFontOrA14PointOne) {
    const int defaultPoints = QApplication::font().pointSize();
    for (const QString& language : QStringList{"C"} + platform::Translations::available()) {
        const platform::Translations translations(QStringList{language});
        for (const int points : {defaultPoints, 14}) {
            const std::string name = language.toStdString() + ", " + std::to_string(points) + " pt";
            const ScopedApplicationFont font(withPointSize(points));
            app_test::LaunchedApp app;
            ASSERT_TRUE(app.loaded());
            expectMainWindowWhole(app, name);

            InfoController owner;
            const auto info = loadInfoPanel(owner);
            ASSERT_TRUE(info);
            QWidget* const infoWindow = info->topLevelWindow()->widget();
            expectNothingCut(infoWindow, name + ", info panel");
            // Its layout fixes its size, which nothing else changes.
            EXPECT_EQ(infoWindow->minimumSize(), infoWindow->maximumSize()) << name;
        }
    }
}

TEST(WindowFit, TheWindowRefitsWhenTheFontChangesWhileItIsOpen) {
    for (const QString& language : QStringList{"C"} + platform::Translations::available()) {
        const platform::Translations translations(QStringList{language});
        const std::string name = language.toStdString();
        app_test::LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        QTableView* const table = app.ui.remindersTable->view();
        std::vector<int> widths;
        for (int section = 0; section < table->horizontalHeader()->count(); ++section) {
            widths.push_back(table->horizontalHeader()->sectionSize(section));
        }
        {
            const ScopedApplicationFont font(withPointSize(14));
            expectMainWindowWhole(app, name + ", font changed to 14 pt");
        }
        // Back at the default font, the fixed columns are as wide as they were.
        QApplication::processEvents();
        for (int section = 0; section + 1 < table->horizontalHeader()->count(); ++section) {
            EXPECT_EQ(table->horizontalHeader()->sectionSize(section), widths[section])
                << name << ", column " << section;
        }
    }
}

}  // namespace
