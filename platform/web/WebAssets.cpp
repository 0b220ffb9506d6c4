/*
 * Holds the toolkit's style sheet and browser script as raw string literals, and both depend on
 * the markup the controls write. The style sheet places each control (class vw-c) absolutely
 * inside a relative page and stacks flow children one under another. The script reads the
 * data-vw-control, data-vw-event and data-vw-arg attributes that eventAttributes writes, copies
 * them into the form's hidden _control, _event and _arg fields, and submits. The sent flag lets a
 * page post only once; it is cleared only when the browser shows the page again from its history.
 * Before posting, the scroll position and the focused element are saved under the session storage
 * key vw-return. The next page with the same path restores them, and if the saved element is
 * disabled it tries the nearest enabled neighbour.
 */
#include "WebAssets.h"

namespace vornal::web {

// Class names here must match those the render methods write, such as vw-grid, vw-pager,
// vw-current, vw-click and vw-label. A grid cell has a 16px line height, 2px of padding above and
// below, and 1px of collapsed border, so a one-line row is 21px, the kRowHeight in WebGrid.cpp.
// Text never wraps in grid cells, so that height holds. The loading cover has a higher z-index
// than the notice, so it covers the notice too.
const std::string_view kStyleSheet = R"css(
html, body { margin: 0; padding: 0; }
body { font-family: Arial, Sans-Serif, Verdana; font-size: 10pt; }
form { margin: 0; }
.vw-page { position: relative; }
.vw-c { position: absolute; box-sizing: border-box; margin: 0; }
.vw-flow { position: absolute; left: 0; top: 0; right: 0; }
.vw-flow > .vw-c { position: relative; }
.vw-label, .vw-link { overflow: hidden; overflow-wrap: anywhere; }
.vw-click { cursor: pointer; }
.vw-html { overflow: hidden; }
.vw-grid { overflow: auto; }
.vw-grid table { border-collapse: collapse; }
.vw-grid th, .vw-grid td { border: 1px solid #c0c0c0; padding: 2px 4px; line-height: 16px; white-space: nowrap; }
.vw-cube { overflow: auto; }
.vw-cube table { border-collapse: collapse; }
.vw-cube th, .vw-cube td { border: 1px solid #c0c0c0; padding: 2px 4px; white-space: nowrap; }
.vw-cube th { text-align: left; font-weight: normal; background: #f0f0f0; }
.vw-cube td { text-align: right; }
.vw-pager { margin-top: 4px; white-space: nowrap; }
.vw-pager button { height: 24px; }
.vw-pager .vw-current { font-weight: bold; }
.vw-submit { position: absolute; left: -10000px; width: 1px; height: 1px; }
.vw-notice { position: fixed; top: 0; right: 0; z-index: 10000; padding: 4px 8px;
  background: #ffffe1; border: 1px solid #808080; }
.vw-loading { position: fixed; left: 0; top: 0; right: 0; bottom: 0; z-index: 10001; cursor: wait;
  background: rgba(255, 255, 255, 0.4); }
.vw-loading span { position: absolute; top: 8px; left: 50%; transform: translateX(-50%); padding: 4px 12px;
  background: #ffffe1; border: 1px solid #808080; }
.vw-message { margin: 16px; }
.vw-message h1 { font-size: 14pt; }
)css";

// Posts a control's event with the form (covering the page with the loading
// indicator until the answer comes), turns Enter into the default button's
// click (or the click of the button an input names) and shows pending alerts.
// The page that answers a post is scrolled as the posting one was, and the
// control that posted has the focus again.
const std::string_view kScript = R"js(
(function () {
  'use strict';
  var form = document.getElementById('vw-form');
  // Shown under the address from before a login: the bar shows the session's own.
  if (form && form.getAttribute('action') !== location.pathname) {
    history.replaceState(null, '', form.getAttribute('action'));
  }
  var sent = false;
  var loading = null;
  function showLoading() {
    loading = document.createElement('div');
    loading.className = 'vw-loading';
    loading.setAttribute('role', 'status');
    var text = document.createElement('span');
    text.textContent = 'Loading...';
    loading.appendChild(text);
    document.body.appendChild(loading);
  }
  var returnKey = 'vw-return';
  var focusable = 'button, input, select, textarea, a[href], [tabindex]';
  function focusables(within) {
    return Array.prototype.slice.call(within.querySelectorAll(focusable));
  }
  // The element by the nearest id at or around it, and its place among the
  // focusable elements inside that one (a pager's buttons have no ids).
  function remember(element) {
    var anchor = element && element.closest ? element.closest('[id]') : null;
    var saved = { path: location.pathname, x: window.scrollX, y: window.scrollY,
      id: anchor ? anchor.id : '', index: anchor && anchor !== element ? focusables(anchor).indexOf(element) : -1 };
    try { sessionStorage.setItem(returnKey, JSON.stringify(saved)); } catch (e) { /* storage off */ }
  }
  function restore() {
    var saved = null;
    try {
      saved = JSON.parse(sessionStorage.getItem(returnKey) || 'null');
      sessionStorage.removeItem(returnKey);
    } catch (e) { return; }
    if (!saved || saved.path !== location.pathname || !saved.id) return;
    // Another page has no element of that id: nothing to return to.
    var anchor = document.getElementById(saved.id);
    if (!anchor) return;
    window.scrollTo(saved.x, saved.y);
    var target = anchor;
    if (saved.index >= 0) {
      var list = focusables(anchor);
      var usable = function (e) { return e && !e.disabled; };
      target = list[saved.index];
      for (var d = 1; !usable(target) && d < list.length; d++)
        target = usable(list[saved.index + d]) ? list[saved.index + d] : list[saved.index - d];
      if (!usable(target)) target = null;
    }
    if (target && target.focus) target.focus({ preventScroll: true });
  }
  function post(control, event, arg, element) {
    if (!form || sent) return;
    sent = true;
    remember(element || document.activeElement);
    form.elements['_control'].value = control || '';
    form.elements['_event'].value = event || '';
    form.elements['_arg'].value = arg || '';
    showLoading();
    form.submit();
  }
  // A page the browser shows again from its history may post again.
  window.addEventListener('pageshow', function (e) {
    if (!e.persisted) return;
    sent = false;
    if (loading) loading.remove();
    loading = null;
  });
  function fire(t) {
    post(t.getAttribute('data-vw-control'), t.getAttribute('data-vw-event'), t.getAttribute('data-vw-arg'), t);
  }
  document.addEventListener('click', function (e) {
    var t = e.target.closest ? e.target.closest('[data-vw-event]') : null;
    if (!t || t.getAttribute('data-vw-event') === 'change' || t.disabled) return;
    e.preventDefault();
    fire(t);
  });
  document.addEventListener('keydown', function (e) {
    var t = e.target;
    var enter = e.key === 'Enter' && t.getAttribute ? t.getAttribute('data-vw-enter') : null;
    if (enter) {
      e.preventDefault();
      post(enter, 'click', '', t);
      return;
    }
    if ((e.key === 'Enter' || e.key === ' ') && t.getAttribute && t.getAttribute('role') === 'button' &&
        t.getAttribute('data-vw-event') && t.tagName !== 'BUTTON') {
      e.preventDefault();
      fire(t);
    }
  });
  document.addEventListener('change', function (e) {
    var t = e.target;
    if (t.getAttribute && t.getAttribute('data-vw-event') === 'change') fire(t);
  });
  if (form) {
    form.addEventListener('submit', function (e) {
      e.preventDefault();
      var d = form.getAttribute('data-vw-default');
      if (d) post(d, 'click', '', document.activeElement);
    });
  }
  restore();
  var alerts = document.querySelectorAll('.vw-alert');
  for (var i = 0; i < alerts.length; i++) window.alert(alerts[i].textContent);
})();
)js";

} // namespace vornal::web
