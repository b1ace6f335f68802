#pragma once

#include <string>
#include <string_view>
#include <vector>

// The post-capture step every capture kind ends with: the capture sound and the command line
// configured for the kind, filled from the new TblScreens row.
namespace ravelo {

class TDataSet;

// Replaces every "[<data set name>.<field name>]" of the text (case-sensitive) by that field's
// text in the data set's current row, for every field of the data set. A placeholder naming
// another data set or a field the data set lacks stays as it is, and an inserted value is not
// searched again.
std::string FillFieldPlaceholders(std::string_view text, const TDataSet& dataSet);

// The command line split into the program and its arguments (Windows rules) first, then each
// of them filled by FillFieldPlaceholders: a value with blanks or quotes stays one argument.
std::vector<std::string> FillCommandArguments(std::string_view commandLine, const TDataSet& dataSet);

// Plays the capture sound (when PlayOnCapture is on and a sound is loaded); then, unless the command line is empty,
// makes the row whose ImgIndex is newIndex current and starts the filled command without a
// shell and without waiting. Nothing is started when there is no such row. A program that
// cannot be started is reported in a box. Returns the process id, 0 when nothing started.
long RunPostCaptureCommand(int newIndex, const std::string& commandLine, TDataSet& table);

}  // namespace ravelo
