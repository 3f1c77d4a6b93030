// ATK's utility class as this toolkit fills it, as GTK fills its own: the
// application at the root, the toolkit's name, and the key event listeners
// that the bridge adds (atk_add_key_event_listener), which hear every key
// of the window before the window does, and may take it.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_TOOLKIT_UTIL_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_TOOLKIT_UTIL_H_

#include "window/accessibility/module/accessible_window.h"

namespace corvalet {

class AccessibleTree;

// Fills ATK's utility class, with `tree`'s application as the root.
void ServeAtkUtil(AccessibleTree& tree);

// Offers `key` to every listener, in the order they were added; true when
// any of them took it.
bool OfferKeyToListeners(const KeyStroke& key);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_TOOLKIT_UTIL_H_
