// SPDX-License-Identifier: Apache-2.0
#include "resources/AppIcon.h"

#include <QDirIterator>
#include <QIconEngine>
#include <QPainter>

namespace {

// Qt decodes every file of an icon as it is added, the 512-pixel one too, while most
// platforms ask for one or two sizes and some for none. This engine holds the file names
// and builds the real icon the first time anything asks it for more than whether it is
// empty; from then on it only passes each question on.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(QStringList files) : m_files(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // `rect` is already aligned to the icon's actual size, which aligning again keeps.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (!(scale > 1.0))
            return pixmap(size, mode, state);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return icon().pixmap(size, scale, mode, state);
#else
        // The size here is in device pixels, which QIcon::pixmap multiplies back.
        return icon().pixmap(size / scale, scale, mode, state);
#endif
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // QIcon::actualSize would scale the size by the screen once more; the pixmap at
        // scale 1 has the size the real engine answers.
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    bool isNull() override { return m_built ? m_icon.isNull() : m_files.isEmpty(); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& icon()
    {
        if (!m_built) {
            m_built = true;
            for (const QString& file : std::as_const(m_files))
                m_icon.addFile(file);
        }
        return m_icon;
    }

    QStringList m_files;
    QIcon m_icon;
    bool m_built = false;
};

} // namespace

QIcon VyrnAppIcon()
{
    QStringList files;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext())
        files << sizes.next() + QStringLiteral("/vyrntool.png");
    return QIcon(new DeferredIconEngine(std::move(files)));
}
