#pragma once

#include <string>

class CFieldEdit;
class QWidget;

namespace dialogs {

class CDateRangeHandler;
struct FieldContext;

// The training range of a prediction in the preset combo of its training pages: the available
// range runs from the first date all inputs share to the last data; a group whose data end
// elsewhere names the ending date in its presets. False without a database (nothing is touched).
bool LoadTrainingRange(CDateRangeHandler& handler, CFieldEdit& edit, const FieldContext& context,
                       const std::string& tag, QWidget* page);
// The handler's range into the edit: a start or end not fixed to a date is left open.
void StoreTrainingRange(const CDateRangeHandler& handler, CFieldEdit& edit);
// "Training Range...": the handler's range goes into the edit, the range dialog edits it there, and
// the handler takes the result back.
void RunTrainingRangeDialog(CDateRangeHandler& handler, CFieldEdit& edit, const FieldContext& context, QWidget* parent);

} // namespace dialogs
