/*
 * Tests the Qt dialog service by making its blocking dialog calls while a timer-driven script
 * answers each dialog as it opens. ModalScript polls for a new active modal widget and hands it to
 * the next scripted step. Each step records what the test checks, such as caption, icon, button
 * order, default button or name filters. The step then clicks, closes, accepts or rejects the
 * dialog so that the call returns. The tests compare return codes, parent widgets and the recorded
 * values.
 */
#include "app/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the modal dialogs that open while a call runs: each step handles the next new modal widget.
class ModalScript {
public:
  using Step = std::function<void(QWidget*)>;
  // Build the script before making the blocking call, because its timer fires only inside the
  // modal dialog's own event loop.
  explicit ModalScript(QList<Step> steps) : FSteps(std::move(steps)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // A box that is still open is seen again on later ticks, so comparing with FLast keeps it
      // from being answered twice. Once the steps run out, any later modal is left alone.
      if (!modal || modal == FLast || FSteps.isEmpty())
        return;
      // QPointer turns null when the widget is deleted, so a later dialog created at the same
      // address is still treated as new.
      FLast = modal;
      FSteps.takeFirst()(modal);
    });
    FTimer.start(20);
  }
  // Tests check this to prove that every expected dialog actually appeared.
  bool Done() const { return FSteps.isEmpty(); }

private:
  QList<Step> FSteps;
  QTimer FTimer;
  QPointer<QWidget> FLast;
};

// The texts of the message box's buttons from left to right.
QStringList buttonTextsInOrder(QMessageBox* box) {
  QList<QAbstractButton*> buttons = box->buttons();
  // Sorting by each button's x position inside the box gives the left-to-right order on screen,
  // rather than the order buttons() returns.
  std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
  });
  QStringList texts;
  for (QAbstractButton* b : buttons)
    texts << b->text().remove(u'&');
  return texts;
}

// Ampersands are stripped before comparing, so a mnemonic text such as "&Yes" matches "Yes".
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove(u'&') == text)
      return b;
  return nullptr;
}

// Types a file name into the open file dialog, as the user does.
void typeFileName(QFileDialog* dialog, const QString& name) {
  // The assertion leaves only this helper, not the calling test, when the edit is not found.
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

constexpr TMsgDlgButtons overwriteButtons = mbYes | mbNo | mbCancel | mbNoToAll | mbYesToAll;

TEST(QtDialogService, OverwriteQuestionShowsFiveButtonsInOrderWithYesDefault) {
  TQtDialogService service;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList order;
  QString defaultText;
  // The step writes into the locals by reference; they are read after MessageDlg returns.
  ModalScript script({[&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    icon = box->icon();
    order = buttonTextsInOrder(box);
    defaultText = box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString();
    // Clicking "No to All" ends the box's modal loop, so the result checked below must be
    // mrNoToAll.
    buttonWithText(box, QStringLiteral("No to All"))->click();
  }});
  const int result = service.MessageDlg(QStringLiteral("C:\\out\\a.png exists.  Overwrite?"), TMsgDlgType::mtWarning,
                                        overwriteButtons);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(title, QStringLiteral("Warning"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(order, (QStringList{"Yes", "Yes to All", "No", "No to All", "Cancel"}));
  EXPECT_EQ(defaultText, QStringLiteral("Yes"));
  EXPECT_EQ(result, mrNoToAll);
}

TEST(QtDialogService, EachButtonReturnsItsCodeAndClosingCountsAsCancel) {
  TQtDialogService service;
  const struct {
    const char* button;  // nullptr: close the box
    int code;
  } cases[] = {{"Yes", mrYes}, {"Yes to All", mrYesToAll}, {"No", mrNo}, {"Cancel", mrCancel}, {nullptr, mrCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "closed");
    // A fresh script for each case, since a script's single step is used up after one box.
    ModalScript script({[&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (c.button)
        buttonWithText(box, QString::fromLatin1(c.button))->click();
      else
        box->close();
    }});
    EXPECT_EQ(service.MessageDlg(QStringLiteral("question"), TMsgDlgType::mtConfirmation, overwriteButtons), c.code);
  }
}

// A generation run asks one question after another without going back to the event loop, so once a
// box has closed no window is active; every box must still open over the program's window, and so
// must the error box that may follow.
TEST(QtDialogService, BoxesInARowWithoutTheEventLoopStayOverTheProgramWindow) {
  QWidget window;
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  // The window must be active before the calls, so that the boxes have a program window to open
  // over.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TQtDialogService service;
  QList<QWidget*> parents;
  auto answer = [&](QWidget* w) {
    parents << w->parentWidget();
    // Any button will do here; only the recorded parent matters.
    qobject_cast<QMessageBox*>(w)->buttons().first()->click();
  };
  ModalScript script({answer, answer, answer});
  service.MessageDlg(QStringLiteral("a.png exists.  Overwrite?"), TMsgDlgType::mtWarning, overwriteButtons);
  service.MessageDlg(QStringLiteral("b.png exists.  Overwrite?"), TMsgDlgType::mtWarning, overwriteButtons);
  service.ShowError(QStringLiteral("Cannot create file \"b.png\"."));
  EXPECT_TRUE(script.Done());
  // All three boxes, including the error box, must have the program window as parent.
  EXPECT_EQ(parents, (QList<QWidget*>{&window, &window, &window}));
}

// The error box and the About box: caption, icon, text and one OK button.
TEST(QtDialogService, ErrorAndAboutBoxesHaveTheirCaptionIconAndOneOkButton) {
  TQtDialogService service;
  const struct {
    const char* box;
    std::function<void()> show;
    const char* title;
    QMessageBox::Icon icon;
  } cases[] = {
      {"error", [&] { service.ShowError(QStringLiteral("An output device must be checked.")); }, "Error",
       QMessageBox::Critical},
      {"about", [&] { service.ShowAbout(QStringLiteral("About Vellumark"), QStringLiteral("An output device must be checked.")); },
       "About Vellumark", QMessageBox::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList order;
    ModalScript script({[&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      order = buttonTextsInOrder(box);
      box->buttons().first()->click();
    }});
    c.show();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(title, QString::fromLatin1(c.title));
    EXPECT_EQ(text, QStringLiteral("An output device must be checked."));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(order, QStringList{QStringLiteral("OK")});
  }
}

TEST(QtDialogService, FiltersBecomeQtNameFiltersWithoutRepeatingThePatterns) {
  // An empty filter string gives no name filters at all.
  EXPECT_EQ(qtNameFilters(QString()), QStringList());
  // "All (*.gif;*.png)|*.gif;*.png" becomes "All (*.gif *.png)". The semicolons become spaces and
  // the pattern part is dropped because the description already shows it. "Any|*.*" has no
  // patterns in its description, so "(*.*)" is appended.
  EXPECT_EQ(qtNameFilters(QStringLiteral("All (*.gif;*.png)|*.gif;*.png|GIF Image (*.gif)|*.gif|Any|*.*")),
            (QStringList{"All (*.gif *.png)", "GIF Image (*.gif)", "Any (*.*)"}));
}

TEST(QtDialogService, OpenDialogSelectsTheFilterEntryAndReturnsTheChosenPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQtDialogService service;
  TOpenDialogOptions options;
  options.Filter = QStringLiteral("All (*.gif;*.png)|*.gif;*.png|GIF Image (*.gif)|*.gif");
  // Counting from 1, the value 2 picks "GIF Image (*.gif)", as the selectedFilter check confirms.
  options.FilterIndex = 2;
  options.PathMustExist = true;
  QStringList filters;
  QString selectedFilter;
  // Only the folder has to exist, even with PathMustExist set.
  const QString wanted = dir.filePath(QStringLiteral("app.icon.jpg"));  // need not exist
  ModalScript script({[&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    selectedFilter = dialog->selectedNameFilter();
    typeFileName(dialog, wanted);
    static_cast<QDialog*>(dialog)->accept();
  }});
  QString chosen;
  EXPECT_TRUE(service.OpenFileDialog(options, chosen));
  EXPECT_EQ(filters, (QStringList{"All (*.gif *.png)", "GIF Image (*.gif)"}));
  EXPECT_EQ(selectedFilter, QStringLiteral("GIF Image (*.gif)"));
  // The returned path uses the platform's native separators.
  EXPECT_EQ(chosen, QDir::toNativeSeparators(wanted));
}

TEST(QtDialogService, OpenDialogInsistsOnAnExistingFolderAndCancelGivesFalse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQtDialogService service;
  TOpenDialogOptions options;
  options.PathMustExist = true;
  QString warning;
  // The steps expect the file dialog, then a warning about the missing folder, then the file
  // dialog again, which is rejected.
  ModalScript script({
    [&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      typeFileName(dialog, dir.filePath(QStringLiteral("no/such/folder/app.png")));
      static_cast<QDialog*>(dialog)->accept();
    },
    [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      warning = box->text();
      box->buttons().first()->click();
    },
    [&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      dialog->reject();
    },
  });
  // The preset value shows that a cancelled dialog leaves the output argument untouched.
  QString chosen = QStringLiteral("unchanged");
  EXPECT_FALSE(service.OpenFileDialog(options, chosen));
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(warning.contains(QStringLiteral("does not exist"))) << warning.toStdString();
  EXPECT_EQ(chosen, QStringLiteral("unchanged"));
}

}  // namespace
