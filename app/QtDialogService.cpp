/*
 * Shows the program's dialogs as Qt widgets, each one modal over the window that dialogParent
 * finds. MessageDlg turns the requested button flags into push buttons in the fixed order of
 * buttonOrder and maps the button that was clicked back to its result code. OpenFileDialog
 * converts a "|"-separated filter with qtNameFilters and reopens until the chosen file's folder
 * passes the check. The message, error and about boxes run under TArrowCursorScope, so a busy
 * override cursor gives way to the arrow and comes back afterwards.
 */
#include "app/QtDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// mtCustom, and any value the switch does not list, falls through to a box without an icon.
QMessageBox::Icon iconOf(TMsgDlgType kind) {
  switch (kind) {
  case TMsgDlgType::mtWarning: return QMessageBox::Warning;
  case TMsgDlgType::mtError: return QMessageBox::Critical;
  case TMsgDlgType::mtInformation: return QMessageBox::Information;
  case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
  case TMsgDlgType::mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

// The buttons in the order they appear, with their texts and result codes.
struct ButtonChoice {
  TMsgDlgBtn flag;
  const char* text;
  int code;
};
// Because all the buttons share one role, this order is the order in which they appear; code is
// what MessageDlg returns for each.
constexpr ButtonChoice buttonOrder[] = {
  {mbYes, "&Yes", mrYes},
  {mbYesToAll, "Yes to &All", mrYesToAll},
  {mbNo, "&No", mrNo},
  {mbNoToAll, "N&o to All", mrNoToAll},
  {mbCancel, "Cancel", mrCancel},
  {mbOK, "OK", mrOk},
};

// While a box is open the ordinary arrow shows, also when the program is busy around it (the
// overwrite question in the middle of a generation run); the busy cursor comes back afterwards.
class TArrowCursorScope {
public:
  // The arrow is pushed only when an override cursor is already set, and FPushed makes the
  // destructor pop exactly that one push; with no busy cursor, nothing changes.
  TArrowCursorScope() : FPushed(QApplication::overrideCursor() != nullptr) {
    if (FPushed)
      QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~TArrowCursorScope() {
    if (FPushed)
      QApplication::restoreOverrideCursor();
  }
  TArrowCursorScope(const TArrowCursorScope&) = delete;
  TArrowCursorScope& operator=(const TArrowCursorScope&) = delete;

private:
  bool FPushed;
};

}  // namespace

// Each fallback is tried only when the one before it is missing; nullptr leaves the box without a
// parent.
QWidget* dialogParent() {
  if (QWidget* active = QApplication::activeWindow())
    return active;
  if (QWidget* modal = QApplication::activeModalWidget())
    return modal;
  const QWidgetList tops = QApplication::topLevelWidgets();
  for (QWidget* top : tops)
    if (top->isVisible() && top->windowType() == Qt::Window)
      return top;
  return nullptr;
}

// Parts are taken in pairs, so a trailing description without patterns is dropped. For example,
// "PNG (*.png)|*.png|All|*.*;*.txt" gives "PNG (*.png)" and "All (*.* *.txt)".
QStringList qtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    const QString joined = patterns.join(u' ');
    // The match uses the raw patterns with their ";" kept, so "Images (*.png;*.jpg)" is recognised
    // and then shown with blanks in place of the ";".
    const QString ownPatterns = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
    if (description.endsWith(ownPatterns))
      result << description.left(description.size() - ownPatterns.size()) + QLatin1Char('(') + joined +
                    QLatin1Char(')');
    else
      result << description + QStringLiteral(" (") + joined + QLatin1Char(')');
  }
  return result;
}

int TQtDialogService::MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext) {
  Q_UNUSED(helpContext);
  QMessageBox box(dialogParent());
  box.setWindowTitle(kind == TMsgDlgType::mtCustom ? QApplication::applicationDisplayName()
                                                   : messageDialogCaption(kind));
  box.setIcon(iconOf(kind));
  box.setText(text);
  // All buttons share one role, so the button box keeps them in the order they are added.
  QList<QPair<QAbstractButton*, int>> added;
  QPushButton* cancel = nullptr;
  for (const ButtonChoice& choice : buttonOrder) {
    if (!(buttons & choice.flag))
      continue;
    QPushButton* button = box.addButton(QString::fromLatin1(choice.text), QMessageBox::ActionRole);
    added.append({button, choice.code});
    if (choice.code == mrCancel)
      cancel = button;
  }
  // An empty button set still gets OK, so the box can be closed with a result.
  if (added.isEmpty())
    added.append({box.addButton(QStringLiteral("OK"), QMessageBox::ActionRole), mrOk});
  box.setDefaultButton(static_cast<QPushButton*>(added.first().first));  // Yes when present
  // Escape and the close button count as Cancel; without a Cancel button they close the box only.
  box.setEscapeButton(cancel);
  const TArrowCursorScope arrow;
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, code] : added)
    if (button == clicked)
      return code;
  // When no listed button is the one clicked, for example when the box was closed another way, the
  // result is Cancel.
  return mrCancel;
}

bool TQtDialogService::OpenFileDialog(const TOpenDialogOptions& options, QString& fileName) {
  QFileDialog dialog(dialogParent());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setSizeGripEnabled(options.EnableSizing);
  const QStringList filters = qtNameFilters(options.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and is clamped: 0 selects the first filter, and 5 with two filters
    // selects the second.
    const qsizetype index = std::clamp<qsizetype>(options.FilterIndex, 1, filters.size()) - 1;
    dialog.selectNameFilter(filters[index]);
  }
  if (!options.FileName.isEmpty()) {
    const QFileInfo initial(options.FileName);
    // The start folder is set only when it exists; the file name is preselected either way.
    if (initial.dir().exists())
      dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
  }
  // After a missing-folder warning the same dialog opens again with its state kept. Cancelling, or
  // an empty selection, returns false and leaves fileName untouched.
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return false;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    const QFileInfo info(chosen);
    if (options.PathMustExist && !info.dir().exists()) {
      QMessageBox::warning(&dialog, messageDialogCaption(TMsgDlgType::mtWarning),
                           QStringLiteral("The folder \"%1\" does not exist.")
                               .arg(QDir::toNativeSeparators(info.absolutePath())));
      continue;
    }
    fileName = chosen;
    return true;
  }
}

void TQtDialogService::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, messageDialogCaption(TMsgDlgType::mtError), text, QMessageBox::Ok,
                  dialogParent());
  const TArrowCursorScope arrow;
  box.exec();
}

void TQtDialogService::ShowAbout(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, dialogParent());
  const TArrowCursorScope arrow;
  box.exec();
}

bool TQtDialogService::ColourDialog(const QString& title, quint32& colour) {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(colour), dialogParent(), title);
  if (!chosen.isValid())
    return false;
  // QColor::rgb() sets the top byte to opaque alpha, and fromRgb above ignores the incoming alpha.
  colour = chosen.rgb();
  return true;
}
