#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <optional>

// A dialog service for tests: answers come from queues, every question is recorded.
// Installed for the lifetime of the object; the previous service comes back afterwards.
class ScriptedDialogs : public IDialogService {
public:
  struct Question {
    QString Text;
    TMsgDlgType Kind;
    TMsgDlgButtons Buttons;
    int HelpContext;
    QString Title;  // the About box's; empty for a message box, whose caption follows its kind
  };

  ScriptedDialogs();
  ~ScriptedDialogs() override;

  // Answers to MessageDlg, in order; when the queue is empty a question answers mrCancel
  // and is still recorded.
  QQueue<int> Answers;
  // Answers to OpenFileDialog, in order: a file name confirms, a null QString cancels.
  // An empty queue cancels.
  QQueue<QString> FileAnswers;

  // Answers to ColourDialog, in order: a colour confirms, nullopt cancels. An empty queue cancels.
  QQueue<std::optional<quint32>> ColourAnswers;
  QStringList ColourDialogs;  // the colour dialogs' titles

  QList<Question> Questions;
  QList<TOpenDialogOptions> FileDialogs;
  QStringList Errors;  // texts shown by ShowError

  int MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext) override;
  bool OpenFileDialog(const TOpenDialogOptions& options, QString& fileName) override;
  void ShowError(const QString& text) override;
  // Recorded as a question of the information kind with its title.
  void ShowAbout(const QString& title, const QString& text) override;
  bool ColourDialog(const QString& title, quint32& colour) override;

private:
  IDialogService* FPrevious;
};
