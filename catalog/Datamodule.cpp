#include "catalog/Datamodule.h"

#include <string>

#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportmsg.h"

namespace ravelo {

TDC* DC = nullptr;

TDC::TDC() {
  SetApplicationTitle(std::string(kProductWord) + " " + std::string(kVersion));
  InitSettings();
}

TDC::~TDC() = default;

}  // namespace ravelo
