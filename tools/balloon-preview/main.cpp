// SPDX-License-Identifier: Apache-2.0
// balloon-preview [folder]: renders one balloon per case to <folder>/balloon-<case>.png
// (default: the current folder) on Qt's offscreen platform. Outside the balloon's shape
// the pictures are transparent.
#include "ui/balloon/BalloonWnd.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Draws a fixed set of balloon tips and saves each as a PNG. main reads the arguments, prepares
// the folder and calls render for each entry of cases. render shows the messages on a real
// CBalloonWnd over a text field and paints it once, then shapedPicture cuts the stored image to
// the window's shape. A case that fails makes the exit code 1 but does not stop the later ones;
// wrong arguments give 2.
const char kUsage[] =
    "Usage: balloon-preview [FOLDER]\n"
    "Renders one balloon tip per case to FOLDER/balloon-<case>.png (default: the current\n"
    "folder, created when missing) and prints each path. A folder whose name starts with\n"
    "'-' follows '--'.\n"
    "\n"
    "  --help   show this text\n";

struct Message
{
    QString title;
    QString text;
    int kind;
};

struct Case
{
    // Becomes part of the file name, so two cases with one name would overwrite each other's
    // picture.
    const char* name;
    std::vector<Message> messages; // shown in this order: the last one ends on top
    bool hoverClose = false;
};

const QString kInputError = QStringLiteral("Input Error");
const QString kDataInvalid = QStringLiteral("Data Invalid");

std::vector<Case> cases()
{
    return {
        {"kind0", {{kInputError, QStringLiteral("Invalid character 'x'"), 0}}},
        {"kind1", {{kInputError, QStringLiteral("Invalid character 'x'"), 1}}},
        {"kind2", {{kInputError, QStringLiteral("Invalid character 'x'"), 2}}},
        {"kind3", {{kInputError, QStringLiteral("Invalid character 'x'"), 3}}},
        {"stacked",
         {{kDataInvalid, QStringLiteral("MinValue Must >= 1"), 3},
          {kInputError, QStringLiteral("Invalid character '-'"), 3}}},
        {"two-line-title", {{QStringLiteral("Data Invalid\nGate 3"), QStringLiteral("MaxValue Must <= 10"), 3}}},
        {"close-hover", {{kInputError, QStringLiteral("Invalid character '.'"), 3}}, true},
    };
}

// The stored image, transparent outside the window's shape.
QImage shapedPicture(const CBalloonWnd& balloon)
{
    const QImage image = balloon.Image();
    // The format needs an alpha channel: pixels outside the mask are never painted and stay
    // transparent.
    QImage picture(image.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setClipRegion(balloon.window()->mask());
    painter.drawImage(0, 0, image);
    return picture;
}

bool render(const Case& c, const QDir& folder)
{
    QWidget owner;
    auto* layout = new QVBoxLayout(&owner);
    auto* field = new QLineEdit(&owner);
    layout->addWidget(field);
    // Shown before the anchor is computed, so that the layout has given the field its place and
    // height.
    owner.show();

    // Declared after owner and so destroyed before it, while the field it was created on still
    // exists.
    CBalloonWnd balloon;
    if (!balloon.CreateBalloon(field))
        return false;
    // The anchor is at the field's left edge, two pixels above its bottom: a height of 20 gives y
    // = 18.
    const QPoint anchor = field->mapToGlobal(QPoint(0, field->height() - 2));
    for (const Message& m : c.messages)
        balloon.ShowTip(anchor, m.title, m.text, m.kind);
    if (c.hoverClose) {
        // Read after the last ShowTip, so that the rectangle belongs to the balloon in the
        // picture.
        const QPoint centre = balloon.CloseRect().center();
        QMouseEvent move(QEvent::MouseMove, centre, balloon.window()->mapToGlobal(centre),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(balloon.window(), &move);
    }
    balloon.window()->grab(); // one paint: the close button goes into the image

    const QString path = folder.filePath(QStringLiteral("balloon-%1.png").arg(QLatin1String(c.name)));
    if (!shapedPicture(balloon).save(path)) {
        std::fprintf(stderr, "balloon-preview: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Read before Qt sees the arguments, so that no option is taken for a folder.
    const char* folderArg = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Refuses an empty argument, a second folder, and a leading dash before "--". So "-out"
        // alone fails, while "-- -out" names a folder.
        if (arg.empty() || folderArg || (!optionsEnded && arg[0] == '-')) {
            std::fprintf(stderr, "balloon-preview: unexpected argument: %s (see --help)\n", argv[i]);
            return 2;
        }
        folderArg = argv[i];
    }
    // QApplication picks its platform when it is constructed, so this comes before it; a value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A count of 1 shows Qt the program name alone. QApplication keeps a reference to the
    // variable, so it must live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QDir folder(folderArg ? QString::fromLocal8Bit(folderArg) : QDir::currentPath());
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "balloon-preview: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    bool ok = true;
    // render stands before && so that a case is still drawn after an earlier one failed.
    for (const Case& c : cases())
        ok = render(c, folder) && ok;
    return ok ? 0 : 1;
}
