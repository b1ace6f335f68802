#pragma once

#include <string>

namespace ravelo {

// The name of a template as typed, without its surrounding blanks.
std::string TemplateNameOf(const std::string& typed);

// The file of the template named name (typed) in folder, with extension (".scm"): the file of an
// existing template whose name differs from it only in case or surrounding blanks, so that
// saving over it asks as for the same name; else the trimmed name's own file.
std::string TemplateFileIn(const std::string& folder, const std::string& name, const std::string& extension);

// The file of the report template name in the user's "Report" folder.
std::string ReportTemplateFile(const std::string& name);

}  // namespace ravelo
