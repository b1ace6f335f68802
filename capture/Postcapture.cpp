/*
 * Plays the capture sound and starts the configured command with values of the new catalog row in
 * its arguments. The table must stand on that row before anything is filled, because the
 * placeholders read the current row.
 */
#include "capture/Postcapture.h"

#include <QApplication>

#include "catalog/CatalogStore.h"
#include "foundation/Settings.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "tables/DataSet.h"
#include "tables/Fields.h"
#include "ui/Support/Supporto.h"

namespace ravelo {

std::string FillFieldPlaceholders(std::string_view text, const TDataSet& dataSet) {
  const std::string prefix = "[" + dataSet.Name() + ".";
  std::string filled;
  std::size_t from = 0;
  // Everything before `from` is already copied or replaced. A placeholder without a closing
  // bracket ends the search, and the tail is then copied unchanged.
  for (std::size_t at; (at = text.find(prefix, from)) != std::string_view::npos;) {
    const std::size_t close = text.find(']', at + prefix.size());
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(at + prefix.size(), close - at - prefix.size());
    const TField* field = dataSet.FindField(name);
    // FindField ignores case; the placeholder must name the field exactly.
    const bool named = field && name == field->FieldName();
    filled.append(text.substr(from, at - from));
    if (named) {
      filled += field->AsString();
      from = close + 1;
    } else {
      // Just the prefix is copied, so the search goes on inside the rejected placeholder: in
      // "[T.x[T.A]" the name "x[T.A" is unknown, but "[T.A]" is still found and filled.
      filled += prefix;
      from = at + prefix.size();
    }
  }
  filled.append(text.substr(from));
  return filled;
}

std::vector<std::string> FillCommandArguments(std::string_view commandLine, const TDataSet& dataSet) {
  std::vector<std::string> arguments = platform::SplitCommandLine(commandLine);
  for (auto& argument : arguments) argument = FillFieldPlaceholders(argument, dataSet);
  return arguments;
}

long RunPostCaptureCommand(int newIndex, const std::string& commandLine, TDataSet& table) {
  // The switch as it is now: the settings dialog may have turned it off since the sound was read.
  if (ProgramSettings.PlayOnCapture) platform::CurrentServices().Sound().Play(ProgramSettings.CaptureSound);
  if (commandLine.empty()) return 0;
  // Locate makes the row current, so it has to come before the arguments are filled.
  if (!CatalogStore(table).Locate(newIndex)) return 0;
  const auto arguments = FillCommandArguments(commandLine, table);
  if (arguments.empty()) return 0;
  int error = 0;
  const pid_t pid = platform::StartProcess(arguments, error);
  if (pid > 0) return pid;
  ShowCommandError(QApplication::activeWindow(), FillFieldPlaceholders(commandLine, table), error);
  return 0;
}

}  // namespace ravelo
