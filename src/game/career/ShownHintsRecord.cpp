#include "game/career/ShownHintsRecord.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE_CLASS(ShownHintsRecord, "ShownHintsRecord", Field("pageIds", &ShownHintsRecord::pageIds));

}  // namespace longhaul
