#pragma once

#include <string>

namespace ravelo {

// The file of the report template name in the user's "Report" folder.
std::string ReportTemplateFile(const std::string& name);

}  // namespace ravelo
