// The trading selection's choice of its market's default style.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

bool CUDBDatabase::MoveMarketDefaultStyle(long previousStyleId, long styleId)
{
    bool moved = false;
    foundation::Guarded([&] {
        // Both marks change together, so the market never has two defaults or none.
        CDaoSavepoint step(*this, "market_default_style");
        auto mark = [&](long id, bool on) {
            CUDBTradingStylesSet set(this);
            set.SetFilterId(CUDBTradingStylesSet::kTradingStyleId, id);
            set.Open();
            if (set.IsEOF())
                return false;
            set.Edit();
            set.m_flags = on ? (set.m_flags | kMarketDefaultStyle) : (set.m_flags & ~kMarketDefaultStyle);
            set.Update();
            return true;
        };
        if (previousStyleId != 0)
            mark(previousStyleId, false);
        moved = mark(styleId, true);
        step.Finish(moved);
    });
    return moved;
}
