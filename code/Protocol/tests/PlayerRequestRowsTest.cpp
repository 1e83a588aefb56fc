// The rows of the players' requests: the table gives each class of the list its slot, in the list's
// order, and finds every row by its wire name; the server's handler slots answer "no handler" until
// the server sets one, and hand a request to its own class's handler only.
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CPlayerRequestHandlers.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/PlayerRequestRows.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

TEST(PlayerRequestRows, EveryRequestHasItsSlotInTheListsOrderAndEveryRowIsFoundByName) {
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    int32_t nextSlot = 0;
    for (size_t i = 0; i < count; ++i) {
        const ProtocolMsgClass& row = rows[i];
        SCOPED_TRACE(row.wireName);
        EXPECT_EQ(FindProtocolMsgClass(row.wireName), &row);
        EXPECT_EQ(row.commandType >= 0, row.kind == EProtocolMsgKind::Command);
        if (row.kind != EProtocolMsgKind::Request) {
            EXPECT_EQ(row.requestSlot, -1);
            continue;
        }
        EXPECT_EQ(row.requestSlot, nextSlot++);
    }
    EXPECT_EQ(size_t(nextSlot), PlayerRequestClasses::kCount);
    // The slot the server's handlers take from the class is the row's.
    static_assert(PlayerRequestSlotOf<CReqEndTurnMsg>() == 0);
    EXPECT_EQ(FindProtocolMsgClass(CStackMoveMsg::kWireName)->requestSlot,
              int32_t(PlayerRequestSlotOf<CStackMoveMsg>()));
    EXPECT_EQ(FindProtocolMsgClass(".?AVCNoSuchMsg@@"), nullptr);
    EXPECT_EQ(FindProtocolMsgClass(nullptr), nullptr);
}

TEST(PlayerRequestRows, HandlersAnswerNoHandlerUntilSetAndTakeTheirOwnClass) {
    CPlayerRequestHandlers handlers;
    const CNorvastID player = CNorvastID::FromString("S001PL0001");
    CStackMoveMsg move;
    move.stack = CNorvastID::FromString("S001KC0003");
    const CReqEndTurnMsg endTurn;
    EXPECT_EQ(handlers.Handle(move, player), EPlayerRequestHandling::NoHandler);
    EXPECT_EQ(handlers.Handle(endTurn, player), EPlayerRequestHandling::NoHandler);

    std::vector<CNorvastID> moved;
    bool acts = true;
    handlers.Set<CStackMoveMsg>([&](const CStackMoveMsg& request, const CNorvastID& from) {
        moved.push_back(request.stack);
        moved.push_back(from);
        return acts;
    });
    EXPECT_EQ(handlers.Handle(move, player), EPlayerRequestHandling::Acted);
    EXPECT_EQ(moved, (std::vector<CNorvastID>{move.stack, player}));
    acts = false;
    EXPECT_EQ(handlers.Handle(move, player), EPlayerRequestHandling::NotActed);
    // Another class keeps its empty slot; what is no request has none.
    EXPECT_EQ(handlers.Handle(endTurn, player), EPlayerRequestHandling::NoHandler);
    EXPECT_EQ(handlers.Handle(CCmdUpdateObjMsg(), player), EPlayerRequestHandling::NotARequest);
    EXPECT_EQ(handlers.Handle(CMenusReqStartGameMsg(), player), EPlayerRequestHandling::NotARequest);
    EXPECT_EQ(moved.size(), 4u);

    handlers.Set<CStackMoveMsg>(nullptr);
    EXPECT_EQ(handlers.Handle(move, player), EPlayerRequestHandling::NoHandler);
}
