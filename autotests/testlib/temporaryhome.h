#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away home folder, made the current HOME (and XDG_DATA_HOME below it) for the lifetime of
// the object, with WINEPREFIX unset: the Wine prefixes that the code under test looks for are the
// test's own, and nothing in the real home is read or written.
//
// Its static functions are the one place that knows how a Wine prefix and the target software in
// it are laid out; TemporaryWinePrefix makes its prefix with them.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    bool isValid() const;
    QString path() const;
    // A path below the home folder.
    QString filePath(const QString &relative) const;

    // Makes a folder shaped like a prefix that wineboot made: "drive_c", "dosdevices/c:" linking
    // to it, and, unless withRegistry is false, "system.reg".
    static bool makePrefix(const QString &folder, bool withRegistry = true);
    // The target software's installation folder and the Wine user's configuration file of the
    // prefix that a run started from the environment uses, in Windows form.
    static QString windowsInstallation();
    static QString windowsConfigFile();
    // The target software's installation folder with its "Plates" and "Help" folders, in prefix.
    static bool makeInstallation(const QString &prefix);
    static QString installation(const QString &prefix);
    // The Wine user's configuration file of the target software in prefix.
    static QString configFile(const QString &prefix);
    static bool writeConfigFile(const QString &prefix, const QByteArray &content);
    static QByteArray readConfigFile(const QString &prefix);

    // Makes a Windows profile as wineboot makes it for a user (a CrossOver bottle's is
    // "crossover"): its roaming folder beside "Public", and, unless withRegistry is false, the
    // user registry that names that folder.
    static bool makeProfile(const QString &prefix, const QString &profile,
                            bool withRegistry = true);
    // The configuration file of the target software in that profile, and one written there.
    static QString configFile(const QString &prefix, const QString &profile);
    static bool writeConfigFile(const QString &prefix, const QString &profile,
                                const QByteArray &content);

    // The Windows form that the folder chooser's URL of a native folder becomes.
    static QString chooserForm(const QString &nativeFolder);

private:
    QTemporaryDir m_dir;
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    Saved m_saved[3];
};
