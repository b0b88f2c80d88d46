#pragma once

#include "testtarget.h"

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <functional>

class TemporaryHome;

// Homes laid out as Wine and its front ends leave them, for the tests of the prefix search and of
// the run's context, and for the imports into such homes above them. Under Wine only.
namespace PrefixFixtures {

// Where Bottles keeps its bottles, below the home.
extern const QString bottles;
// The VEXA2.ini that each prefix of the fixtures holds.
extern const QByteArray configBefore;

// Lays out a temporary home as a Wine front end would; false if that failed.
using Layout = std::function<bool(const TemporaryHome &home)>;

// Starts a run as the wizard does, in the environment and on the files the test has set up.
using TestTarget::startRun;

// Sets a file's or folder's last change to the given number of hours ago.
bool setAge(const QString &path, int hours);
QString login();

// A prefix as a front end leaves it once the target software is installed and has run: Wine's
// shape, a Windows profile, the installation and its VEXA2.ini, written hoursAgo.
bool makeFrontEndPrefix(const QString &prefix, const QString &profile, int hoursAgo = 1,
                        bool withRegistry = true);
// What a half-removed installation leaves behind: its folder without the plates, and the
// VEXA2.ini, written hoursAgo.
bool makeLeftover(const QString &prefix, int hoursAgo);
bool writeFile(const QString &path, const QByteArray &content);
// A user.reg whose "AppData" shell folder is value, escaped as Wine writes it.
bool writeAppData(const QString &prefix, const QByteArray &value);
// A Lutris game file as Lutris writes it for a Wine game.
QByteArray lutrisGame(const QString &prefix);
// Every VEXA2.ini below a folder, by where it really is, with its content.
QMap<QString, QByteArray> configFiles(const QString &folder);
// Every entry below a folder with its bytes, owner, group and permissions.
QMap<QString, QString> ownedSnapshot(const QString &folder);
bool giveToNobody(const QString &folder);

// The rows of homes laid out as each front end lays them out, with the target software in one of
// its prefixes, for a search that must find that prefix and an import that must register the
// plates in the VEXA2.ini that the target software reads there, and in no other. Columns:
// "layout" (Layout), "expected" (the prefix chosen, below the home), "config" (that VEXA2.ini,
// below the home; none if empty), "others" (the other prefixes holding an installation).
void frontEndRows();

// The rows of installation folders, each named as the folder chooser gives it or in Windows form,
// in the home that layOutInstallationFolders() makes, where ~/.wine holds the installation the
// run starts with. Columns: "folder" (below the home, or a Windows path with a drive letter),
// "withWinePrefix" ($WINEPREFIX set to another prefix), "expected" (the prefix of the folder,
// below the home).
void installationFolderRows();
bool layOutInstallationFolders(const TemporaryHome &home);
// The Windows form of a row's folder.
QString installationFolderOfRow(const TemporaryHome &home, const QString &folder);

} // namespace PrefixFixtures

Q_DECLARE_METATYPE(PrefixFixtures::Layout)
