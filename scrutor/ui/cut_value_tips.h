#pragma once
// The examiner's grids hide no value: their columns are the examiner's to drag, and a value its
// column shows cut ("BOND ARMS ROUGHNECK .357 ...") is read whole as the cell's tip where the
// pointer rests; a value shown whole has none.

class QAbstractItemView;

namespace scrutor::ui {

// Gives `grid` the tips of its cut values (as its item delegate, which the grid owns).
void tip_cut_values(QAbstractItemView* grid);

} // namespace scrutor::ui
