#include "platform/desktoptheme.h"

#include <QTest>

// Which platform theme the wizard asks for before Qt picks its own: GTK's, for its folder chooser,
// only where Qt would take its generic theme, which has no chooser a screen reader can use.
class DesktopThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void themeToChoose_data();
    void themeToChoose();
};

void DesktopThemeTest::themeToChoose_data()
{
    QTest::addColumn<QByteArray>("platformTheme");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("currentDesktop");
    QTest::addColumn<QByteArray>("desktopSession");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("plasmaIntegration");
    QTest::addColumn<QByteArray>("chosen");

    const QByteArray none;
    const QByteArray gtk = "gtk3";
    // A bare window manager, as in the test suite: nobody names a theme.
    QTest::newRow("bare window manager") << none << none << none << none << true << false << gtk;
    QTest::newRow("xcb named") << none << QByteArray("xcb") << none << none << true << false << gtk;
    QTest::newRow("Wayland compositor")
        << none << QByteArray("wayland") << QByteArray("sway") << none << true << false << gtk;
    QTest::newRow("desktop Qt does not know")
        << none << none << QByteArray("Pantheon") << none << true << false << gtk;
    // Chosen already: by the user, or by Qt for the desktop it finds.
    QTest::newRow("user's theme") << QByteArray("qt5ct") << none << none << none << true << false
                                  << none;
    QTest::newRow("user asked for the generic one")
        << QByteArray("generic") << none << QByteArray("GNOME") << none << true << false << none;
    QTest::newRow("GNOME") << none << none << QByteArray("GNOME") << none << true << false << none;
    QTest::newRow("Ubuntu's GNOME")
        << none << none << QByteArray("ubuntu:GNOME") << none << true << false << none;
    QTest::newRow("Cinnamon") << none << none << QByteArray("X-Cinnamon") << none << true << false
                              << none;
    QTest::newRow("XFCE by its session only")
        << none << none << none << QByteArray("xfce") << true << false << none;
    QTest::newRow("Plasma with its integration")
        << none << none << QByteArray("KDE") << none << true << true << none;
    // Qt's own KDE theme has no chooser of its own.
    QTest::newRow("Plasma without its integration")
        << none << none << QByteArray("KDE") << none << true << false << gtk;
    // GTK ends the program where it finds no display to draw on.
    QTest::newRow("offscreen") << none << QByteArray("offscreen") << none << none << true << false
                               << none;
    QTest::newRow("no display") << none << none << none << none << false << false << none;
}

void DesktopThemeTest::themeToChoose()
{
    QFETCH(QByteArray, platformTheme);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, currentDesktop);
    QFETCH(QByteArray, desktopSession);
    QFETCH(bool, display);
    QFETCH(bool, plasmaIntegration);
    QFETCH(QByteArray, chosen);

    DesktopTheme::Environment environment;
    environment.platformTheme = platformTheme;
    environment.platform = platform;
    environment.currentDesktop = currentDesktop;
    environment.desktopSession = desktopSession;
    environment.display = display;
    environment.plasmaIntegration = plasmaIntegration;
    QCOMPARE(DesktopTheme::themeToChoose(environment), chosen);

    // In a Flatpak or a Snap, Qt takes the desktop portal's chooser itself.
    environment.sandboxed = true;
    QCOMPARE(DesktopTheme::themeToChoose(environment), QByteArray());
}

QTEST_GUILESS_MAIN(DesktopThemeTest)
#include "desktopthemetest.moc"
