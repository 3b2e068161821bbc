/*
 * Provides the page-side bridge script and builds the small scripts the native side evaluates to
 * answer invokes and deliver events. The page posts {id, cmd, args} to the message handler and
 * keeps a pending promise per id; reply_script settles that promise through _reply, and
 * emit_script calls every listener registered for an event name through _emit. Both generated
 * scripts test window.__DAYWEAVER__ first, so they do nothing on a page where the bridge was never
 * installed.
 */
#include "shell/bridge_script.h"

#include <cstdint>

#include "core/json.h"

namespace dw::shell {

std::string_view bridge_script() {
  // Invokes and listeners draw ids from one counter, so a listener id never equals an invoke id on
  // the same page. _reply answers true only when it settled a pending promise, which the host
  // reads to tell whether the answer arrived. The object is frozen and defined non-writable and
  // non-configurable, so page scripts cannot replace it.
  static constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (window.__DAYWEAVER__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.dayweaver;
  if (!channel) return;
  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        channel.postMessage({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        pending.delete(id);
        reject(String(e));
      }
    });
  }
  function listen(event, handler) {
    var id = nextId++;
    listeners.set(id, { event: String(event), handler: handler });
    return invoke('plugin:event|listen', { event: String(event), handler: id }).then(function () {
      return function unlisten() {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke('plugin:event|unlisten', { event: String(event), eventId: id }).catch(function () {});
      };
    }, function (e) {
      listeners.delete(id);
      throw e;
    });
  }
  function convertFileSrc(path) {
    return 'asset://localhost/' + encodeURIComponent(path);
  }
  Object.defineProperty(window, '__DAYWEAVER__', {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      convertFileSrc: convertFileSrc,
      _reply: function (id, ok, payload) {
        var p = pending.get(id);
        if (!p) return false;
        pending.delete(id);
        if (ok) p.resolve(payload); else p.reject(payload);
        return true;
      },
      _emit: function (event, payload) {
        listeners.forEach(function (l, id) {
          if (l.event !== event) return;
          try { l.handler({ event: event, id: id, payload: payload }); }
          catch (e) { console.error(e); }
        });
      }
    }),
    enumerable: false, configurable: false, writable: false
  });
})();
)JS";
  return kScript;
}

// The payload is inserted as it stands and must be JSON text; for id 7, ok and payload [] the
// result is window.__DAYWEAVER__&&window.__DAYWEAVER__._reply(7,true,[]);
std::string reply_script(std::uint64_t id, bool ok, std::string_view payload_json) {
  std::string js = "window.__DAYWEAVER__&&window.__DAYWEAVER__._reply(";
  js += std::to_string(id);
  js += ok ? ",true," : ",false,";
  js += payload_json;
  js += ");";
  return js;
}

std::string emit_script(std::string_view event, std::string_view payload_json) {
  std::string js = "window.__DAYWEAVER__&&window.__DAYWEAVER__._emit(";
  // The event name is written as a JSON string literal, so quotes inside it stay inside the
  // literal.
  append_json_string(js, event);
  js += ",";
  js += payload_json;
  js += ");";
  return js;
}

}  // namespace dw::shell
