/*
 * Owns the game's services and hands out references to them. The first getter called builds the
 * whole table, and later calls return the same objects until the program exits. Callers borrow the
 * references and must not delete them.
 */
#include "game/career/GameServices.h"

#include <memory>

#include "game/career/DefaultTruckFactory.h"
#include "game/career/JobBoard.h"
#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/career/ParameterText.h"
#include "game/career/PartShop.h"
#include "game/career/TruckDealer.h"
#include "game/flow/JobCompletion.h"
#include "game/ui/ConfirmDialog.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "game/vehicle/TruckSpawner.h"

namespace longhaul {
namespace {

// Members are destroyed in reverse order, so a service may rely on those above it still existing
// in its destructor. Moving a line changes both orders.
struct Table {
    // Declared, and so constructed, in slot order.
    std::unique_ptr<DefaultTruckFactory> truckFactory = std::make_unique<DefaultTruckFactory>();
    std::unique_ptr<PartShop> partShop = std::make_unique<PartShop>();
    std::unique_ptr<PaintHelper> paintHelper = std::make_unique<PaintHelper>();
    std::unique_ptr<PaintMaterialOps> paintMaterialOps = std::make_unique<PaintMaterialOps>();
    std::unique_ptr<ParameterText> parameterText = std::make_unique<ParameterText>();
    std::unique_ptr<TruckDealer> truckDealer = std::make_unique<TruckDealer>();
    std::unique_ptr<TruckLodBuilder> lodBuilder = std::make_unique<TruckLodBuilder>();
    std::unique_ptr<TruckSpawner> truckSpawner = std::make_unique<TruckSpawner>();
    std::unique_ptr<JobTrailer> jobTrailer = std::make_unique<JobTrailer>();
    // Slot 9 when counted from 0, with truckFactory as slot 0.
    std::unique_ptr<JobCompletion> jobCompletion = std::make_unique<JobCompletion>();
    std::unique_ptr<JobBoard> jobBoard = std::make_unique<JobBoard>();
    std::unique_ptr<ConfirmDialog> confirmDialog = std::make_unique<ConfirmDialog>();
};

// The local static is built on the first call, and C++ makes that safe across threads. A service
// constructor must not call a GameServices getter: it would enter this initialization again while
// it is running, which is undefined behaviour.
Table& Services() {
    static Table table;
    return table;
}

}  // namespace

// Each getter dereferences without a check, since the table fills every pointer as it is built and
// nothing here resets one.
DefaultTruckFactory& GameServices::GetDefaultTruckFactory() { return *Services().truckFactory; }
PartShop& GameServices::GetPartShop() { return *Services().partShop; }
PaintHelper& GameServices::GetPaintHelper() { return *Services().paintHelper; }
PaintMaterialOps& GameServices::GetPaintMaterialOps() { return *Services().paintMaterialOps; }
ParameterText& GameServices::GetParameterText() { return *Services().parameterText; }
TruckDealer& GameServices::GetTruckDealer() { return *Services().truckDealer; }
TruckLodBuilder& GameServices::GetTruckLodBuilder() { return *Services().lodBuilder; }
TruckSpawner& GameServices::GetTruckSpawner() { return *Services().truckSpawner; }
JobTrailer& GameServices::GetJobTrailer() { return *Services().jobTrailer; }
JobCompletion& GameServices::GetJobCompletion() { return *Services().jobCompletion; }
JobBoard& GameServices::GetJobBoard() { return *Services().jobBoard; }
ConfirmDialog& GameServices::GetConfirmDialog() { return *Services().confirmDialog; }

}  // namespace longhaul
