// The actions of the three buttons.
#ifndef CORVALET_WINDOW_ACTIONS_H_
#define CORVALET_WINDOW_ACTIONS_H_

#include "window/core/window_operations.h"

namespace corvalet {

// Sets what the actions work on, for the life of the window; nullptr
// disconnects them, after which they do nothing.
void ConnectActions(ActionContext* context);

// Generate: checks the count field and, if it holds a count from 7 to 299,
// shows a new password of that length in the output field. When the random
// source fails, the output field is emptied and an error box says so.
void LetsGenerate();

// Clear: empties both fields.
void Clearer();

// Copy: puts the text of the output field on the clipboard.
void Copy();

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACTIONS_H_
