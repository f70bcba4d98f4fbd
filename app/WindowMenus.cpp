// The main window's menu bar and what belongs to the window as a desktop window: opening another
// settings file, the output folder, the About box, and the place, size and tab kept across starts.
#include "app/VellumarkMain.h"

#include "app/CommandLine.h"
#include "model/WindowPlacement.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QUrl>
#include <QtGlobal>

// The height the menu bar asks for, or zero while buildMenuBar has not yet made it, so anything
// placed below the menu starts at the top until then.
int TfrmVellumark::ClientTop() const { return MenuBar1 ? MenuBar1->sizeHint().height() : 0; }

// The Edit menu takes actUndo and actRedo as they stand when this runs. The method ends by filling
// the recent list once and by setting OpenUrl to the desktop's default handler.
void TfrmVellumark::buildMenuBar() {
  MenuBar1 = new QMenuBar(this);
  MenuBar1->setObjectName(QStringLiteral("MenuBar1"));
  QMenu* file = MenuBar1->addMenu(QStringLiteral("&File"));
  actOpenSettings = file->addAction(QStringLiteral("&Open settings file..."));
  // This uses the platform's standard Open key. Quit below gets a fixed Ctrl+Q that works only
  // while this window is active.
  actOpenSettings->setShortcut(QKeySequence::Open);
  actOpenSettings->setToolTip(QStringLiteral("Open the window on another settings file (a new one is made when you "
                                             "name a file that does not exist)"));
  mnRecent = file->addMenu(QStringLiteral("Open &Recent"));
  actShowOutputFolder = file->addAction(QStringLiteral("&Show output folder"));
  actShowOutputFolder->setToolTip(QStringLiteral("Show the folder the base file name writes into"));
  file->addSeparator();
  actQuit = file->addAction(QStringLiteral("&Quit"));
  actQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  actQuit->setShortcutContext(Qt::WindowShortcut);
  QMenu* edit = MenuBar1->addMenu(QStringLiteral("&Edit"));
  edit->addAction(actUndo);
  edit->addAction(actRedo);
  QMenu* help = MenuBar1->addMenu(QStringLiteral("&Help"));
  actAbout = help->addAction(QStringLiteral("&About Vellumark"));
  // Qt menus hide item tooltips by default, so without this the tooltips set above would never
  // show.
  for (QMenu* menu : {file, edit, help, mnRecent})
    menu->setToolTipsVisible(true);
  // Shortcuts of the menus' actions work while the menus are closed.
  addAction(actOpenSettings);
  addAction(actQuit);

  // Each command except Quit runs through runEventHandler. Quit only closes the window.
  connect(actOpenSettings, &QAction::triggered, this, [this] { runEventHandler([this] { OpenSettingsClick(); }); });
  connect(actShowOutputFolder, &QAction::triggered, this,
          [this] { runEventHandler([this] { ShowOutputFolderClick(); }); });
  connect(actQuit, &QAction::triggered, this, [this] { close(); });
  connect(actAbout, &QAction::triggered, this, [this] { runEventHandler([this] { AboutClick(); }); });
  // The list is rebuilt every time the submenu is about to open, so it always reads the stored
  // list afresh rather than keeping an old copy.
  connect(mnRecent, &QMenu::aboutToShow, this, [this] { UpdateRecentMenu(); });
  UpdateRecentMenu();
  // ShowOutputFolderClick calls this through OpenUrl. When OpenUrl is empty, no folder is opened
  // and no warning is shown.
  OpenUrl = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

// Entries are compared after cleanPath, so "/a/./b.ini" and "/a/b.ini" both count as the open file
// and are left out. The submenu is disabled when nothing remains.
void TfrmVellumark::UpdateRecentMenu() {
  mnRecent->clear();
  QStringList recent;
  try {
    recent = storedRecentFiles(FSettings);
  } catch (...) {
    // An unreadable settings file offers no recent files; it has been reported.
  }
  const QString current = QDir::cleanPath(FSettings.Path());
  recent.removeIf([&current](const QString& path) { return QDir::cleanPath(path) == current; });
  for (const QString& path : recent) {
    QAction* action = mnRecent->addAction(QDir::toNativeSeparators(path));
    action->setToolTip(QDir::toNativeSeparators(path));
    // Each action captures its own path by value, so every entry opens the file it shows.
    connect(action, &QAction::triggered, this, [this, path] { runEventHandler([&] { OpenRecentClick(path); }); });
  }
  mnRecent->setEnabled(!recent.isEmpty());
}

// The dialog starts on the current file. It accepts a file that does not exist yet, but its folder
// must exist. Cancelling or choosing nothing changes nothing. The choice is made absolute and then
// follows the same route as a recent entry.
void TfrmVellumark::OpenSettingsClick() {
  TOpenDialogOptions options;
  options.Filter = QStringLiteral("Settings files (*.ini)|*.ini|All files (*)|*");
  options.FilterIndex = 1;
  options.FileMustExist = false;
  options.PathMustExist = true;
  options.EnableSizing = true;
  options.FileName = FSettings.Path();
  QString chosen = FSettings.Path();
  if (!Dialogs().OpenFileDialog(options, chosen) || chosen.isEmpty())
    return;
  OpenRecentClick(QFileInfo(chosen).absoluteFilePath());
}

// With no OnOpenSettings handler set, opening a file does nothing.
void TfrmVellumark::OpenRecentClick(const QString& SettingsFile) {
  if (OnOpenSettings)
    OnOpenSettings(SettingsFile);
}

// An unset or missing folder is thrown as an error. A folder that exists but could not be shown
// only gets a warning.
void TfrmVellumark::ShowOutputFolderClick() {
  const QString folder = OutputFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    throw Exception(QStringLiteral("The output folder does not exist yet: ") +
                    (folder.isEmpty() ? QStringLiteral("no base file name is set") : QDir::toNativeSeparators(folder)));
  // Without a file manager (or anything else that opens folders) nothing opens: say so and where
  // the folder is.
  if (OpenUrl && !OpenUrl(QUrl::fromLocalFile(folder)))
    Dialogs().MessageDlg(QStringLiteral("No file manager could show the output folder. It is %1")
                             .arg(QDir::toNativeSeparators(folder)),
                         TMsgDlgType::mtWarning, TMsgDlgButtons{mbOK});
}

// %1 is the program's version. %2 is the Qt version reported at run time by qVersion, which is the
// loaded library's version.
QString TfrmVellumark::AboutText() {
  return QStringLiteral(
             "Vellumark %1\n"
             "\n"
             "Makes the icon, launch and splash PNG files of Delphi mobile applications, and the option-set "
             "files that name them.\n"
             "\n"
             "Vellumark is free software under the GNU General Public License, version 3 or any later version, "
             "with no warranty; the Windows package holds its source.\n"
             "\n"
             "Built with Qt %2 (GNU LGPL version 3), potrace (GNU GPL version 2 or later), libpng (libpng "
             "licence), libjpeg-turbo (IJG licence and "
             "modified BSD licence), zlib (zlib licence) and libdeflate (MIT licence); the Windows package also "
             "ships the MinGW-w64 runtime (its licences with the GCC runtime library exception). Their licence "
             "texts are in the \"licenses\" folder of the Windows package and in each library's Debian package "
             "on Linux.")
      .arg(VellumarkVersion, QString::fromLatin1(qVersion()));
}

void TfrmVellumark::AboutClick() {
  Dialogs().ShowAbout(QStringLiteral("About Vellumark"), AboutText());
}

// The screen chosen is the one under the centre of the stored rectangle, otherwise the primary
// screen. boundedTo takes the smaller value in each dimension. For example, a minimum of 1200x800
// on a free area of 1024x768 becomes 1024x768.
void TfrmVellumark::RestorePlacement() {
  QRect stored;
  int tab = 0;
  try {
    stored = geometryFromText(GetSetting(WindowGeometryKey));
    tab = GetSetting(WindowTabKey).toInt();
  } catch (...) {
    // An unreadable settings file has been reported by the frames; the window opens as designed.
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!stored.isEmpty())
    if (const QScreen* at = QGuiApplication::screenAt(stored.center()))
      screen = at;
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const QRect placed = placedGeometry(stored, available, size(), QSize(0, 0));
  // Never larger than the free area: the minimum gives way on a small screen.
  if (!available.isEmpty())
    setMinimumSize(minimumSize().boundedTo(available.size()));
  resize(placed.size());
  // With no stored rectangle and no known free area, the position is left to the window system.
  if (!stored.isEmpty() || !available.isEmpty())
    move(placed.topLeft());
  // Tab 0 is already the default, and an out-of-range index is ignored. The Generate tab is never
  // restored.
  if (tab > 0 && tab < TabControl1->count() && TabControl1->widget(tab) != tiGenerate)
    TabControl1->setCurrentIndex(tab);
}

// A window left on Generate stores Setup's index. Each value is written only when it differs from
// the stored one, so an unchanged placement causes no settings write.
void TfrmVellumark::StorePlacement() {
  const QString placement = geometryText(QRect(pos(), size()));
  const int tab = TabControl1->widget(TabControl1->currentIndex()) == tiGenerate ? TabControl1->indexOf(tiSetup)
                                                                                 : TabControl1->currentIndex();
  if (GetSetting(WindowGeometryKey) != placement)
    SetSetting(WindowGeometryKey, placement);
  if (GetSetting(WindowTabKey) != QString::number(tab))
    SetSetting(WindowTabKey, QString::number(tab));
}
