/*
 * Fills ATK's utility class so that the bridge finds the tree's application as its root, and keeps
 * the key listeners the bridge adds, each under a rising key. ServeAtkUtil must run before ATK
 * asks for the root, since `tree` starts null. OfferKeyToListeners then hands each stroke to every
 * listener.
 */
#include "window/accessibility/module/toolkit_util.h"

#include <atk/atk.h>
#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window/accessibility/module/accessible_objects.h"

namespace corvalet {
namespace {

AccessibleTree* tree = nullptr;

struct KeyListener {
  AtkKeySnoopFunc listener;
  gpointer data;
  // Keys start at 1, so the 0 returned for a null listener never names one.
  guint key;
};

std::vector<KeyListener> listeners;
guint last_key = 0;

AtkObject* Root() { return tree->Root(); }
const gchar* ToolkitName() { return "Tk"; }
const gchar* ToolkitVersion() { return "8.6"; }

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  if (listener == nullptr) {
    return 0;
  }
  listeners.push_back({listener, data, ++last_key});
  return last_key;
}

void RemoveKeyListener(guint key) {
  std::erase_if(listeners, [key](const KeyListener& listener) { return listener.key == key; });
}

}  // namespace

void ServeAtkUtil(AccessibleTree& accessible_tree) {
  tree = &accessible_tree;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  util->add_key_event_listener = AddKeyListener;
  util->remove_key_event_listener = RemoveKeyListener;
}

bool OfferKeyToListeners(const KeyStroke& key) {
  // A copy, so `event.string` points at a buffer held here for every call.
  std::string text = key.text;
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(text.size());
  event.string = text.data();
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.time;
  // Every listener hears the key, as GTK has it, whichever takes it; one
  // that a listener removes meanwhile is passed over.
  std::vector<guint> keys;
  keys.reserve(listeners.size());
  for (const KeyListener& listener : listeners) {
    keys.push_back(listener.key);
  }
  bool taken = false;
  // The keys are copied first, since a listener may add or remove listeners; ones added meanwhile
  // are not called.
  for (guint wanted : keys) {
    for (const KeyListener& listener : listeners) {
      if (listener.key == wanted) {
        // Copied, since the call may erase the vector's entry.
        const KeyListener call = listener;
        // The call comes before `||`, so that a key already taken still reaches every later
        // listener.
        taken = call.listener(&event, call.data) != 0 || taken;
        break;
      }
    }
  }
  return taken;
}

}  // namespace corvalet
