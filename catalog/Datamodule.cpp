#include "catalog/Datamodule.h"

#include <string>

#include "foundation/ProductInfo.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportmsg.h"

namespace ravelo {

TDC* DC = nullptr;

TDC::TDC() {
  SetApplicationTitle(std::string(kProductWord) + " " + std::string(kVersion));
  SetUserDataDir(GetAppDataFolder());
}

TDC::~TDC() = default;

}  // namespace ravelo
