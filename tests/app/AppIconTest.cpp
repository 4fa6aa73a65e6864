// SPDX-License-Identifier: Apache-2.0
// The window's icon is the drawing the menu's icon is installed from, at every size.
// The program's own application object, so the icon is the one the program sets.
#include "app/KeltoVyrnToolApp.h"
#include "files/AppConfigFile.h"
#include "resources/AppIcon.h"
#include "tests/common/TempFolder.h"
#include "ui/window/KeltoVyrnToolDlg.h"

#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

using vyrn::files::AppConfigDocument;

namespace {

// The source drawing rendered afresh at `size`, as the icon theme's files are.
QImage renderedDrawing(int size)
{
    TempFolder folder;
    const QString png = QString::fromStdString((folder / "icon.png").string());
    const int status = QProcess::execute(QStringLiteral(RSVG_CONVERT),
                                         {QStringLiteral("--width"), QString::number(size), QStringLiteral("--height"), QString::number(size),
                                          QStringLiteral("--output"), png, QStringLiteral(VYRN_ICON_SVG)});
    EXPECT_EQ(status, 0);
    return QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

QImage iconImage(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(AppIcon, EverySizeOfTheProgramsIconIsTheDrawingRenderedAtThatSize)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Title bars (16 to 24, twice that at double size) and task switchers (48 and up).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        EXPECT_EQ(difference(iconImage(icon, size), renderedDrawing(size)), 0);
    }
}

// The program's icon reads its files only when first asked; whatever is asked, it answers
// as an icon that Qt filled from the same files at once.
TEST(AppIcon, AnswersAsTheIconQtFillsFromTheSameFiles)
{
    QIcon eager;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext())
        eager.addFile(sizes.next() + QStringLiteral("/vyrntool.png"));
    const QIcon icon = VyrnAppIcon();
    EXPECT_EQ(icon.availableSizes(), eager.availableSizes());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        for (int size : {16, 20, 48, 100, 700}) {
            for (qreal scale : {1.0, 1.5, 2.0}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", size " << size << ", scale " << scale);
                const QPixmap ours = icon.pixmap(QSize(size, size), scale, mode);
                const QPixmap theirs = eager.pixmap(QSize(size, size), scale, mode);
                EXPECT_EQ(ours.devicePixelRatio(), theirs.devicePixelRatio());
                EXPECT_EQ(difference(ours.toImage(), theirs.toImage()), 0);
                EXPECT_EQ(icon.actualSize(QSize(size, size), mode), eager.actualSize(QSize(size, size), mode));
                // Painted on a double-resolution surface, off centre in a wider rectangle.
                QImage canvas[2];
                for (int i = 0; i < 2; ++i) {
                    canvas[i] = QImage(QSize(size + 9, size) * 2, QImage::Format_ARGB32_Premultiplied);
                    canvas[i].setDevicePixelRatio(2.0);
                    canvas[i].fill(Qt::transparent);
                    QPainter painter(&canvas[i]);
                    (i == 0 ? icon : eager).paint(&painter, QRect(0, 0, size + 9, size), Qt::AlignRight, mode);
                }
                EXPECT_EQ(difference(canvas[0], canvas[1]), 0);
            }
        }
    }
}

TEST(AppIcon, TheMainWindowShowsTheProgramsIcon)
{
    TempFolder folder;
    AppConfigDocument settings(folder / "appConfig.xml");
    CKeltoVyrnToolDlg window(settings);
    for (int size : {16, 32, 64}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(difference(iconImage(window.windowIcon(), size), renderedDrawing(size)), 0);
    }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CKeltoVyrnToolApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
