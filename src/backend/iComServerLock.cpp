// Named server locks: the holder's description and the parameters object.
#include "backend/iComServerLock.h"

namespace backend {

void TQvLockInfo::Init() { *this = TQvLockInfo{}; }

TQvServerLockParameters::TQvServerLockParameters(const TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters)
    : FLockInfo(ALockInfo), FParameters(std::make_unique<core::TQvParameters>()) {
  if (AParameters) FParameters->Assign(AParameters);
}

}  // namespace backend
