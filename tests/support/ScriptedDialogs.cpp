/*
 * Replaces the program's dialogs in tests. The constructor installs the object and the destructor
 * puts the previous service back, so instances must end in the reverse order of their creation.
 * Each dialog call records what was asked, then takes the next queued answer; an empty queue means
 * cancel.
 */
#include "support/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() : FPrevious(setDialogService(this)) {}

ScriptedDialogs::~ScriptedDialogs() { setDialogService(FPrevious); }

int ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext) {
  Questions.append({text, kind, buttons, helpContext});
  return Answers.isEmpty() ? mrCancel : Answers.dequeue();
}

bool ScriptedDialogs::OpenFileDialog(const TOpenDialogOptions& options, QString& fileName) {
  FileDialogs.append(options);
  if (FileAnswers.isEmpty())
    return false;
  const QString answer = FileAnswers.dequeue();
  // Only a null QString cancels. An empty but non-null string confirms and is handed back as the
  // file name.
  if (answer.isNull())
    return false;
  fileName = answer;
  return true;
}

void ScriptedDialogs::ShowError(const QString& text) { Errors.append(text); }

void ScriptedDialogs::ShowAbout(const QString& title, const QString& text) {
  // The About box uses mbOK and help context 0.
  Questions.append({text, TMsgDlgType::mtInformation, mbOK, 0, title});
}

bool ScriptedDialogs::ColourDialog(const QString& title, quint32& colour) {
  ColourDialogs << title;
  // A queued nullopt and an empty queue both cancel, and on cancel the caller's colour is left
  // unchanged.
  const std::optional<quint32> answer = ColourAnswers.isEmpty() ? std::nullopt : ColourAnswers.dequeue();
  if (answer)
    colour = *answer;
  return answer.has_value();
}
