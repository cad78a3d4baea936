#include "Pemblit/Theme/AppFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <mutex>

// Outside any namespace, as the resource's init function is declared at global scope.
static void initFontResource() { Q_INIT_RESOURCE(pemblit_fonts); }

namespace Pemblit {

namespace {

bool loadFaces()
{
    bool ok = true;
    for (const char* file : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf", ":/fonts/DejaVuSansMono.ttf"})
        ok = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && ok;
    return ok;
}

} // namespace

bool AppFont::install()
{
    // A resource compiled into a static library must be pulled in by name.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        initFontResource();
        loaded = loadFaces();
    });
    if (loaded && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont font(family());
        font.setPointSizeF(QGuiApplication::font().pointSizeF());
        QGuiApplication::setFont(font);
    }
    return loaded;
}

QString AppFont::family() { return QStringLiteral("DejaVu Sans"); }

QString AppFont::monoFamily() { return QStringLiteral("DejaVu Sans Mono"); }

} // namespace Pemblit
