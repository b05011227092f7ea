#pragma once
// The table of the stateless truck and job services. Every caller reaches the same service object
// through one static accessor. The table is filled, in slot order, the first time any slot is
// read and lives until the process ends; its objects hold no state, so there is nothing to reset.
//
// Slots: 0 DefaultTruckFactory, 1 PartShop, 2 PaintHelper, 3 paint material operations,
// 4 ParameterText, 5 TruckDealer, 6 TruckLodBuilder, 7 truck spawner, 8 job trailer,
// 9 JobCompletion, 10 JobBoard, 11 ConfirmDialog. The services sit on several floors, so this
// header only names them; the table is defined, and every service constructed, in the game
// flow (flow/GameServices.cpp).
namespace longhaul {

class ConfirmDialog;
class DefaultTruckFactory;
class JobBoard;
class JobTrailer;
class JobCompletion;
class PaintHelper;
class PaintMaterialOps;
class ParameterText;
class PartShop;
class TruckDealer;
class TruckLodBuilder;
class TruckSpawner;

class GameServices {
public:
    static DefaultTruckFactory& GetDefaultTruckFactory();
    static PartShop& GetPartShop();
    static PaintHelper& GetPaintHelper();
    static PaintMaterialOps& GetPaintMaterialOps();
    static ParameterText& GetParameterText();
    static TruckDealer& GetTruckDealer();
    static TruckLodBuilder& GetTruckLodBuilder();
    static TruckSpawner& GetTruckSpawner();
    static JobTrailer& GetJobTrailer();
    static JobCompletion& GetJobCompletion();
    static JobBoard& GetJobBoard();
    static ConfirmDialog& GetConfirmDialog();
};

// The same registry under its second name.
using CareerServices = GameServices;

}  // namespace longhaul
