#include "designer/Reportfiles.h"

#include "foundation/Sharedmodule.h"

namespace ravelo {

std::string ReportTemplateFile(const std::string& name) { return UserSubFolder("Report") + name + ".scm"; }

}  // namespace ravelo
