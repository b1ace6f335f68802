/*
 * Holds the two JavaScript programs a capture runs inside a page, and builds calls to them and
 * reads their answers. The probe sits in the page's own world and counts its timers, requests and
 * other work; the helper scrolls the page, holds its fixed parts still and judges when a view has
 * settled. The helper asks the probe through a DOM event and the attributes of a node, which
 * scripts in separate worlds can share while their variables stay apart. Quick calls return their
 * result; those that need time log a console line, which ParseCaptureScriptMessage takes apart.
 */
#include "webcapture/Capturescript.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ravelo {
namespace {

// The helper makes its changes inside own(): records waiting before the change are counted as the
// page's, those the change causes are thrown away. A change made outside it would look like the
// page's and keep views from settling. A view is shown, settled, then stamped with its id in the
// mark: cell 0 black, cell 1 white, then 16 bits, highest first. Id 5 whitens cells 15 and 17,
// counted from 0; ids 65536 apart look alike. A move by the page hides the mark, so that a frame
// bearing it shows the place asked for.
const char* const kScript = R"JS(
(function () {
  'use strict';
  if (window.__ravelo) return true;
  // A view waits for its content to settle at most viewMs, and all views together at most
  // budgetMs (both given by start); a page that reacted to the scrolling of the first pass is
  // taken once it has not changed for QUIET.
  let VIEW_SETTLE_MS = 5000, SETTLE_BUDGET_MS = 120000;
  const QUIET_MS = 300;
  // An element's first changes in a capture are news (what it shows once it is there); one
  // that goes on changing moves with the view or by itself, and its later changes are not.
  const FIRST_CHANGES = 2;
  // Where the page's style shows pictures.
  const PICTURE_PROPERTIES = ['background-image', 'border-image-source', 'list-style-image', 'mask-image', 'content'];
  const MARK_CELLS = 18, MARK_BITS = 16;
  const HIDDEN = {visibility: 'hidden', opacity: '0', transition: 'none'};
  const S = {
    target: null,         // the scrolling element; null for the document
    page: {x: 0, y: 0},   // where the document was scrolled when an element is the target
    probe: null,          // the node through which the page's own world tells what it awaits
    saved: new Map(),     // element -> {attr, props}: what the helper changed, to be put back
    fixed: new Map(),     // fixed element -> true for a footer (it sits in the lower half)
    sticky: new Set(),
    mark: null, cells: [],
    // The page's own changes: all of them (touched), those but changes of style attributes
    // (changes), and whether any came since the last look for fixed elements (dirty).
    observer: null, touched: 0, changes: 0, seen: 0, dirty: true,
    settleSpent: 0,
    start: {x: 0, y: 0},
    // What changed in the page, to be told as rows: elements the page changed (each counted)
    // and elements whose pictures or fonts came in since; when the last of these was, and when
    // each element last and first changed. When the helper last brought a part of the page into
    // the view.
    changed: new Set(), arrived: new Set(), counts: new WeakMap(), lastChange: 0, recent: new Map(),
    first: new WeakMap(), lastShown: 0,
    // The pictures of the page's style: element -> addresses, elements to look at again,
    // addresses known loaded, pictures of the helper's own that load with those still loading;
    // <img> elements seen loading in a view.
    pictured: new Map(), rescan: new Set(), loaded: new Set(), probes: new Map(), loading: new Set(),
    // Where the helper scrolled the page (and the document, when an element scrolls): a move
    // elsewhere is the page's own; the number of such moves; the mark shown of a view.
    at: null, atPage: null, moves: 0, shown: -1,
    // When the loads the engine still has under way for the page were asked for (ms since
    // the epoch), as the capture tells them.
    loads: [],
    // Elements whose box changed size after it was first seen: when each last did, and how
    // often; the innermost of those, when each last did (what is below them moves with them).
    sizer: null, resizedAt: new WeakMap(), resizes: new WeakMap(), growing: new Map(),
  };
  const log = (what, id, data) => console.log('\x01ravelo ' + what + ' ' + id + ' ' + JSON.stringify(data || {}));
  const frames = (n, then) => n <= 0 ? then() : requestAnimationFrame(() => frames(n - 1, then));
  const root = () => document.scrollingElement || document.documentElement;
  const position = () => S.target ? {x: S.target.scrollLeft, y: S.target.scrollTop} : {x: scrollX, y: scrollY};
  const scroll = (x, y) => {
    (S.target || window).scrollTo({left: x, top: y, behavior: 'instant'});
    S.at = position();
    S.lastShown = performance.now();
  };
  // The page drew something new in el (none: somewhere).
  const noted = el => {
    S.lastChange = performance.now();
    if (el) S.recent.set(el, S.lastChange);
    if (el && !S.first.has(el)) S.first.set(el, S.lastChange);
  };
  const near = (a, b) => Math.abs(a.x - b.x) < 1 && Math.abs(a.y - b.y) < 1;
  // The page scrolled itself away from where the helper has it.
  const movedAway = () => S.at && (!near(position(), S.at) || S.atPage && !near({x: scrollX, y: scrollY}, S.atPage));

  function sizes() {
    if (S.target) {
      const t = S.target, r = region();
      return {w: t.scrollWidth, h: t.scrollHeight, cw: r.cw, ch: r.ch};
    }
    const e = root(), v = window.visualViewport;
    return {w: e.scrollWidth, h: e.scrollHeight, cw: v ? v.width : e.clientWidth, ch: v ? v.height : e.clientHeight};
  }

  // The captured part of the view in CSS pixels: the scrolling element's inside with its scroll
  // bars (x, y, w, h) and without them (cw, ch), cut to the view.
  function region() {
    const e = document.documentElement;
    if (!S.target) return {x: 0, y: 0, w: innerWidth, h: innerHeight, cw: e.clientWidth, ch: e.clientHeight};
    const t = S.target, r = t.getBoundingClientRect(), style = getComputedStyle(t);
    const x = r.left + t.clientLeft, y = r.top + t.clientTop;
    const w = r.width - t.clientLeft - parseFloat(style.borderRightWidth);
    const h = r.height - t.clientTop - parseFloat(style.borderBottomWidth);
    const maxW = e.clientWidth - x, maxH = e.clientHeight - y;
    return {x: x, y: y, w: Math.min(w, maxW), h: Math.min(h, maxH),
            cw: Math.min(t.clientWidth, maxW), ch: Math.min(t.clientHeight, maxH)};
  }

  function inView(r, rg) {
    return r.width > 0 && r.height > 0 && r.right > rg.x && r.left < rg.x + rg.w && r.bottom > rg.y &&
           r.top < rg.y + rg.h;
  }

  // Style changes of the helper are kept, property by property, to be put back.
  function hold(el, props) {
    let s = S.saved.get(el);
    if (!s) S.saved.set(el, s = {attr: el.getAttribute('style'), props: {}});
    for (const k of Object.keys(props)) {
      if (!(k in s.props)) s.props[k] = [el.style.getPropertyValue(k), el.style.getPropertyPriority(k)];
      el.style.setProperty(k, props[k], 'important');
    }
  }
  function putBack(el) {
    const s = S.saved.get(el);
    if (!s) return;
    S.saved.delete(el);
    for (const k of Object.keys(s.props)) {
      const [value, priority] = s.props[k];
      if (value) el.style.setProperty(k, value, priority); else el.style.removeProperty(k);
    }
    if (s.attr === null && el.style.length === 0) el.removeAttribute('style');
  }

  // The page's own changes are counted; those of the helper (its mark, its styles) are not.
  function count(records) {
    for (const r of records) {
      if (S.mark && S.mark.contains(r.target)) continue;
      S.dirty = true;
      S.touched++;
      const el = r.target.nodeType === Node.ELEMENT_NODE ? r.target : r.target.parentElement;
      if (el) changedElement(el);
      for (const node of r.addedNodes || []) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        S.rescan.add(node);
        watchSizes(node);
        node.querySelectorAll('*').forEach(watchSizes);
      }
      if (r.type === 'attributes' && r.attributeName === 'style') continue;
      S.changes++;
    }
  }
  function changedElement(el) {
    S.rescan.add(el);
    const n = (S.counts.get(el) || 0) + 1;
    S.counts.set(el, n);
    if (n > FIRST_CHANGES) return;
    S.changed.add(el);
    noted(el);
  }
  // Boxes that changed size. An element that changes its size moves what follows it; its
  // ancestors change with it and are no news of their own.
  function resized(entries) {
    const now = performance.now(), sized = [];
    for (const e of entries) {
      const el = e.target;
      if (S.mark && S.mark.contains(el)) continue;
      const n = (S.resizes.get(el) || 0) + 1;
      S.resizes.set(el, n);
      // The first report of an element is its size when it was first seen.
      if (n < 2) continue;
      S.resizedAt.set(el, now);
      sized.push(el);
    }
    for (const el of sized) {
      if (sized.some(other => other !== el && el.contains(other))) continue;
      S.growing.set(el, now);
      noted(el);
    }
  }
  function watchSizes(el) {
    if (!S.sizer || S.resizes.has(el)) return;
    S.resizes.set(el, 0);
    S.sizer.observe(el);
  }
  const resizedWithin = (el, ms, now) => now - (S.resizedAt.get(el) || -Infinity) < ms;
  // The rows of what an element that changed its size within the last ms moved: from its top
  // down to the end of the nearest box around it that kept its size, the page's end when none.
  function movedRows(ms, rows) {
    const now = performance.now();
    for (const [el, t] of S.growing) {
      if (now - t >= ms || !el.isConnected) {
        S.growing.delete(el);
        continue;
      }
      const own = [];
      rowsOf(el, own);
      if (!own.length) continue;
      let around = el.parentElement;
      while (around && around !== document.body && around !== document.documentElement &&
             resizedWithin(around, ms, now))
        around = around.parentElement;
      const box = [];
      if (around && around !== document.body && around !== document.documentElement) rowsOf(around, box);
      rows.push([own[0][0], box.length ? Math.max(own[0][1], box[0][1]) : Math.max(own[0][1], sizes().h)]);
    }
  }

  function own(change) {
    count(S.observer.takeRecords());
    try { change(); } finally { S.observer.takeRecords(); }
  }

  const scrollable = overflow => overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay';

  // What scrolls the furthest, wherever it is: the document, or an element shown in the view
  // (the body too, when the root does not hand its overflow to the document); null for the
  // document. Of two that scroll as far, the one that shows more of itself.
  function largestScroller() {
    const e = root(), vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    const rootClips = getComputedStyle(document.documentElement).overflowY !== 'visible';
    let best = null, range = Math.max(0, e.scrollHeight - e.clientHeight), area = vw * vh;
    for (const el of document.querySelectorAll('*')) {
      if (el === document.documentElement || el === document.scrollingElement && !rootClips) continue;
      const reach = el.scrollHeight - el.clientHeight;
      if (reach <= 1 || reach < range) continue;
      if (el === document.body && !rootClips) continue;
      if (!scrollable(getComputedStyle(el).overflowY)) continue;
      const r = el.getBoundingClientRect();
      const shown = Math.max(0, Math.min(r.right, vw) - Math.max(r.left, 0)) *
                    Math.max(0, Math.min(r.bottom, vh) - Math.max(r.top, 0));
      if (shown <= 0 || reach === range && shown <= area) continue;
      best = el; range = reach; area = shown;
    }
    return best;
  }

  // The document is scrolled so that as much of the scrolling element as fits is in the view,
  // its top first.
  function bringTargetIntoView() {
    const r = S.target.getBoundingClientRect();
    window.scrollTo({left: scrollX + Math.max(0, r.left), top: scrollY + Math.max(0, r.top), behavior: 'instant'});
  }

  // Sticky elements stay where the page has them; fixed ones are told apart by where they sit:
  // a header in the upper half, a footer in the lower.
  function scan() {
    S.dirty = false;
    const vh = innerHeight;
    for (const el of document.querySelectorAll('body *')) {
      if (S.fixed.has(el) || S.sticky.has(el)) continue;
      const p = getComputedStyle(el).position;
      if (p === 'sticky') {
        S.sticky.add(el);
        hold(el, {position: 'relative', top: 'auto', bottom: 'auto', left: 'auto', right: 'auto'});
      } else if (p === 'fixed' || p === 'absolute' && staysOverTarget(el)) {
        const r = el.getBoundingClientRect();
        S.fixed.set(el, (r.top + r.bottom) / 2 > vh / 2);
      }
    }
  }

  // An element placed over the scrolling element from outside it (its containing block is not
  // within it) stays where it is while the element scrolls, as a fixed one does.
  function staysOverTarget(el) {
    if (!S.target || el.contains(S.target)) return false;
    let block = el.parentElement;
    while (block && getComputedStyle(block).position === 'static') block = block.parentElement;
    return !(block && S.target.contains(block)) && inView(el.getBoundingClientRect(), region());
  }

  // The page moves only where it is scrolled to: no anchoring to content that changes, no
  // snapping, no smooth scrolling; an element that scrolls is brought into the view.
  function holdPage() {
    own(() => {
      for (const el of new Set([document.documentElement, document.body, S.target]))
        if (el) hold(el, {'overflow-anchor': 'none', 'scroll-snap-type': 'none', 'scroll-behavior': 'auto'});
      if (S.target) bringTargetIntoView();
    });
    S.atPage = S.target ? {x: scrollX, y: scrollY} : null;
  }

  // Headers in the first views, footers in the last ones, none between.
  function showFixed(first, last) {
    for (const [el, footer] of S.fixed) {
      if (footer ? last : first) putBack(el); else hold(el, HIDDEN);
    }
  }

  function footerTop() {
    let top = null;
    for (const [el, footer] of S.fixed) {
      if (!footer) continue;
      const r = el.getBoundingClientRect();
      if (r.width > 0 && r.height > 0 && r.top < innerHeight) top = top === null ? r.top : Math.min(top, r.top);
    }
    return top;
  }

  // Frames of other origins draw in processes of their own, later than the page.
  function foreignFrames(rg) {
    const out = [];
    for (const f of document.querySelectorAll('iframe, frame')) {
      let same = false;
      try { same = !!f.contentDocument; } catch (e) { same = false; }
      const r = f.getBoundingClientRect();
      if (!same && inView(r, rg)) out.push([r.left, r.top, r.width, r.height]);
    }
    return out;
  }

  // The addresses of the pictures an element shows through its style, and a video's poster.
  function picturesOf(el) {
    const urls = [], style = getComputedStyle(el), page = location.href.split('#')[0];
    for (const property of PICTURE_PROPERTIES) {
      const value = style.getPropertyValue(property);
      if (value.indexOf('url(') < 0) continue;
      for (const m of value.matchAll(/url\("((?:[^"\\]|\\.)*)"\)/g)) {
        const url = m[1].replace(/\\(.)/g, '$1');
        // A reference into the page itself (an SVG mask) loads nothing.
        if (url.split('#')[0] !== page) urls.push(url);
      }
    }
    if (el.localName === 'video' && el.poster) urls.push(el.poster);
    return urls;
  }
  // Looks again at the pictures of the elements the page changed (their inside too).
  function scanPictures() {
    if (!S.rescan.size) return;
    const roots = Array.from(S.rescan);
    S.rescan.clear();
    for (const root of roots) {
      if (!root.isConnected) continue;
      for (const el of [root, ...root.querySelectorAll('*')]) {
        const urls = picturesOf(el);
        if (urls.length) S.pictured.set(el, urls); else S.pictured.delete(el);
      }
    }
  }
  // Whether a picture is there: the browser told its load ended, or one still loading is
  // followed by a picture of the helper's own with the same address, which the browser loads
  // with the page's. A picture in already is not asked for again: the server may not let the
  // browser keep it.
  function pictureLoaded(url) {
    if (S.loaded.has(url)) return true;
    if (performance.getEntriesByName(url, 'resource').length || pageLoaded(url)) {
      S.loaded.add(url);
      return true;
    }
    if (S.probes.has(url)) return false;
    const img = new Image();
    img.src = url;
    if (img.complete) {
      S.loaded.add(url);
      return true;
    }
    const done = () => {
      if (!S.probes.delete(url)) return;
      S.loaded.add(url);
      for (const [el, urls] of S.pictured) if (urls.includes(url)) S.arrived.add(el), noted(el);
      noted(null);
    };
    img.addEventListener('load', done);
    img.addEventListener('error', done);
    S.probes.set(url, img);
    return false;
  }
  const picturesLoading = () => S.probes.size > 0 || Array.from(S.loading).some(img => img.isConnected && !img.complete);
  // A picture element that came in; fonts that came in change the text set in them.
  function arrived(e) {
    const el = e.target;
    if (!el || el.nodeType !== Node.ELEMENT_NODE) return;
    S.arrived.add(el);
    noted(el);
  }
  function fontsArrived(e) {
    const families = new Set(e.fontfaces.map(f => f.family.replace(/["']/g, '').toLowerCase()));
    for (const el of document.querySelectorAll('body *')) {
      const used = getComputedStyle(el).fontFamily.split(',').map(f => f.trim().replace(/["']/g, '').toLowerCase());
      if (used.some(f => families.has(f))) S.arrived.add(el), noted(el);
    }
    noted(null);
  }

  // Adds the rows of the page (CSS pixels from its top, [top, bottom]) an element shows in.
  function rowsOf(el, rows) {
    const offset = S.target ? S.target.scrollTop - S.target.getBoundingClientRect().top - S.target.clientTop : scrollY;
    const r = el.getBoundingClientRect();
    if (r.height > 0) rows.push([Math.floor(r.top + offset), Math.ceil(r.bottom + offset)]);
  }

  // The rows of the page (CSS pixels from its top, [top, bottom]) of what changed or came in
  // since the last call.
  function changedRows() {
    const rows = [];
    for (const el of new Set([...S.changed, ...S.arrived])) {
      if (el.isConnected) rowsOf(el, rows);
    }
    S.changed.clear();
    S.arrived.clear();
    rows.sort((a, b) => a[0] - b[0]);
    const joined = [];
    for (const row of rows) {
      const last = joined[joined.length - 1];
      if (last && row[0] <= last[1]) last[1] = Math.max(last[1], row[1]); else joined.push(row);
    }
    return joined;
  }

  // A move of the page's own while a view's mark is shown: the mark goes (the frames at the new
  // place are not the view), and the capture is told.
  function scrolled() {
    if (!movedAway()) return;
    S.moves++;
    if (S.shown < 0) return;
    const id = S.shown;
    S.shown = -1;
    own(() => S.mark.style.setProperty('display', 'none', 'important'));
    const p = position();
    log('moved', id, {x: p.x, y: p.y});
  }

  // The page's own world counts the timers and requests the page started in reaction to the
  // capture's scrolling (and those these started in turn), still to come.
  // It also tells what the page keeps scheduled or under way: work that ends (timers and
  // requests) and work that goes on (intervals, animation-frame loops, workers).
  function askPage(command) {
    if (!S.probe) return {timers: 0, requests: 0, ending: 0, ongoing: 0};
    const said = (ask(command) || '0 0 0 0 0').split(' ').map(Number);
    return {timers: said[0] || 0, requests: said[1] || 0, ending: said[2] || 0, ongoing: said[3] || 0,
            looks: said[4] > 0};
  }

  // Whether the page's own world saw the load of url end. It sees every load, where the page's
  // record of its loads may keep none (full, or cleared by the page).
  function pageLoaded(url) {
    if (!S.probe) return false;
    S.probe.setAttribute('url', url);
    return ask('loaded') === '1';
  }
  // The page's own world's answer to a command, through the probe node; null when it has none.
  function ask(command) {
    S.probe.setAttribute('cmd', command);
    S.probe.removeAttribute('state');
    document.dispatchEvent(new MouseEvent('ravelo-probe', {relatedTarget: S.probe}));
    return S.probe.getAttribute('state');
  }

  // Whether a box changed its size within the last QUIET_MS.
  const resizing = () => Array.from(S.growing.values()).some(t => performance.now() - t < QUIET_MS);

  // The finite animations and transitions running or waiting out their delay: what they move
  // changes at every frame until they end. Endless ones move forever and reveal nothing.
  const finiteMotion = () => document.getAnimations().filter(
      a => (a.playState === 'running' || a.pending) && a.effect && isFinite(a.effect.getComputedTiming().endTime));

  // Whether the page may still change by itself: it has timers, requests, intervals, animation
  // frames, workers, sockets, message channels or idle callbacks, finite motion, the document,
  // pictures or fonts loading, loads the engine has under way for it, or boxes changing size.
  function atWork() {
    const page = askPage('state');
    return page.ending > 0 || page.ongoing > 0 || S.loads.length > 0 || picturesLoading() || resizing() ||
           document.readyState !== 'complete' || document.fonts && document.fonts.status === 'loading' ||
           finiteMotion().length > 0;
  }

  const hostOf = url => {
    try { return new URL(url, location.href).host || url.slice(0, 40); } catch (e) { return String(url).slice(0, 40); }
  };

  // What keeps the view from settling: the hosts of pictures still loading in it, finite
  // animations and transitions under way in it, timers and requests the page awaits, the
  // page's own changes; null when nothing does.
  function unsettled(rg, changed) {
    const why = {images: [], motion: false, waiting: false, changing: changed};
    if (document.fonts && document.fonts.status === 'loading') why.waiting = true;
    for (const a of document.getAnimations()) {
      if (a.playState !== 'running' || !a.effect) continue;
      if (!isFinite(a.effect.getComputedTiming().endTime)) continue;
      const el = a.effect.target;
      if (el && el.isConnected && inView(el.getBoundingClientRect(), rg)) { why.motion = true; break; }
    }
    const hosts = new Set(), rows = [];
    for (const img of document.images) {
      if (img.complete || !inView(img.getBoundingClientRect(), rg)) continue;
      hosts.add(hostOf(img.currentSrc || img.src));
      rowsOf(img, rows);
      S.loading.add(img);
    }
    scanPictures();
    for (const [el, urls] of S.pictured) {
      if (!el.isConnected || !inView(el.getBoundingClientRect(), rg)) continue;
      const missing = urls.filter(url => !pictureLoaded(url));
      for (const url of missing) hosts.add(hostOf(url));
      if (missing.length) rowsOf(el, rows);
    }
    why.images = Array.from(hosts);
    why.imageRows = rows;
    const page = askPage('state');
    if (page.timers > 0 || page.requests > 0) why.waiting = true;
    return why.images.length || why.motion || why.waiting || why.changing ? why : null;
  }

  // Waits until nothing keeps the view from settling, within the bounds, and hands what still
  // kept it when a bound was spent. A thorough view waits a frame more (what the page observes
  // learns of the scroll only then) and ends the watch of the page's timers; the quick views of
  // a first pass leave it on, so that what the page started for a view is seen by the next one
  // and by the wait for a reaction at the end.
  function settle(thorough, then) {
    const began = performance.now();
    let checks = 0;
    (function check() {
      const spent = performance.now() - began;
      const why = unsettled(region(), S.changes !== S.seen);
      S.seen = S.changes;
      if (++checks >= (thorough ? 2 : 1) && (!why || spent > VIEW_SETTLE_MS || S.settleSpent + spent > SETTLE_BUDGET_MS)) {
        S.settleSpent += spent;
        if (thorough) askPage('unwatch');
        then(why);
      } else {
        requestAnimationFrame(check);
      }
    })();
  }

  // The mark: a row of square cells above everything at the corner of the captured part.
  function makeMark(side) {
    if (!S.mark) {
      S.mark = document.createElement('ravelo-mark');
      for (let i = 0; i < MARK_CELLS; ++i) S.cells.push(S.mark.appendChild(document.createElement('ravelo-mark')));
      document.documentElement.appendChild(S.mark);
    }
    const rg = region(), px = v => v + 'px!important;';
    S.mark.style.cssText = 'all:initial!important;position:fixed!important;display:none!important;' +
                           'z-index:2147483647!important;pointer-events:none!important;contain:strict!important;' +
                           'left:' + px(rg.x) + 'top:' + px(rg.y) + 'width:' + px(side * MARK_CELLS) + 'height:' + px(side);
    S.cells.forEach((c, i) => {
      c.style.cssText = 'all:initial!important;display:block!important;flex:none!important;width:' + px(side) +
                        'height:' + px(side) + 'background:' + (i === 1 ? '#fff' : '#000') + '!important';
    });
  }
  function paintMark(id) {
    for (let i = 0; i < MARK_BITS; ++i)
      S.cells[2 + i].style.setProperty('background', (id >> (MARK_BITS - 1 - i)) & 1 ? '#fff' : '#000', 'important');
    S.mark.style.setProperty('display', 'flex', 'important');
  }
  function markOk() {
    S.mark.style.setProperty('display', 'flex', 'important');
    const r = S.mark.getBoundingClientRect(), rg = region();
    S.mark.style.setProperty('display', 'none', 'important');
    return Math.abs(r.left - rg.x) < 1 && Math.abs(r.top - rg.y) < 1 && r.width > 0;
  }

  const R = window.__ravelo = {};

  R.start = function (viewMs, budgetMs) {
    VIEW_SETTLE_MS = viewMs;
    SETTLE_BUDGET_MS = budgetMs;
    S.probe = document.createElement('ravelo-probe');
    S.page = {x: scrollX, y: scrollY};
    S.target = largestScroller();
    S.start = position();
    S.observer = new MutationObserver(count);
    S.observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
    S.rescan.add(document.documentElement);
    if (window.ResizeObserver) {
      S.sizer = new ResizeObserver(resized);
      document.querySelectorAll('body *').forEach(watchSizes);
    }
    addEventListener('scroll', scrolled, true);
    document.addEventListener('load', arrived, true);
    if (document.fonts) document.fonts.addEventListener('loadingdone', fontsArrived);
    holdPage();
    return {scale: devicePixelRatio};
  };

  // Whether anything in the page could tell its parts coming into the view: the page observes
  // them or hears its scrolling, has work going on or to come that may look where it is, is
  // still loading, or has parts the browser loads only near the view or frames out of reach.
  // Only such a page has anything to show late for being brought through.
  function seesItsView() {
    if (!S.probe || document.readyState !== 'complete') return true;
    const page = askPage('state');
    return page.looks || page.ending > 0 || page.ongoing > 0 ||
           !!document.querySelector('[loading=lazy i], iframe, frame, [onscroll], [onscrollend]');
  }

  // The page is brought through its whole height as it is now, one view a frame from its top,
  // within boundMs, so that whatever it loads or shows late as its parts come into the view is
  // under way everywhere at once, side by side, while the views are taken; what it starts
  // meanwhile is watched. Logs "brought id {}" once the end has been shown for a frame.
  R.bringIn = function (id, boundMs) {
    if (!seesItsView()) return setTimeout(() => log('brought', id, {}), 0), true;
    const began = performance.now(), z = sizes(), max = Math.max(0, z.h - z.ch), step = Math.max(1, z.ch);
    let y = -step;
    askPage('watch');
    (function next() {
      if (y >= max || performance.now() - began > boundMs) return frames(1, () => log('brought', id, {}));
      y = Math.min(max, y + step);
      own(() => scroll(0, y));
      requestAnimationFrame(next);
    })();
    return true;
  };

  // After restore: the page is held again for more views.
  R.resume = function () {
    holdPage();
    S.dirty = true;
    return true;
  };

  // The pass that brings the page through its whole height: from where it is, one view a frame
  // down to the end, and on while the page grows; at the end the page is given QUIET_MS to
  // react, and more while it goes on changing or awaits the timers and requests it started
  // meanwhile (those at most a view's bound). Then back to the top.
  R.prepass = function (id, bound) {
    const began = performance.now();
    let y = position().y, changes = S.changes, height = sizes().h, changed = began;
    askPage('watch');
    // Back at the top, what the page moves out of the view as it leaves moves the page's size
    // for as long as it runs: the page is measured once nothing finite runs and its size
    // holds (within a view's bound).
    const end = timedOut => {
      askPage('unwatch');
      own(() => scroll(0, 0));
      const back = performance.now();
      let last = null;
      const still = () => {
        const z = sizes(), size = z.w + 'x' + z.h;
        const moving = document.getAnimations().some(
            a => a.playState === 'running' && a.effect && isFinite(a.effect.getComputedTiming().endTime));
        if ((moving || size !== last) && performance.now() - back < VIEW_SETTLE_MS) {
          last = size;
          return requestAnimationFrame(still);
        }
        log('prepass', id, {timedOut: timedOut});
      };
      frames(2, still);
    };
    const step = () => {
      const now = performance.now(), z = sizes();
      if (now - began > bound) return end(true);
      if (z.h !== height || S.changes !== changes) {
        changed = now;
        changes = S.changes;
        // The page grew or shrank: it is shown so for a frame before the next step, so that
        // what it observes sees its end leave the view before it comes back.
        if (z.h !== height) {
          height = z.h;
          return requestAnimationFrame(step);
        }
      }
      const max = Math.max(0, z.h - z.ch);
      if (y < max) {
        y = Math.min(max, y + Math.max(1, z.ch));
        own(() => scroll(0, y));
        changed = now;
      } else if (now - changed >= QUIET_MS) {
        const page = askPage('state');
        if (page.timers === 0 && page.requests === 0 || now - changed >= VIEW_SETTLE_MS) return end(false);
      }
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
    return true;
  };

  // The rows of what changed within the last ms, or moves now (CSS pixels from the page's top).
  // A part drawn for the first time within them shows the page still bringing in what its
  // parts show, in the order they came into the view: the parts below it, brought in after it,
  // may not have had their turn yet, and they may change too, down to the page's end.
  function changingRows(ms) {
    const rows = [], now = performance.now();
    let late = Infinity;
    for (const [el, t] of S.recent) {
      if (now - t >= ms || !el.isConnected) {
        S.recent.delete(el);
        continue;
      }
      const at = rows.length;
      rowsOf(el, rows);
      if (rows.length > at && now - S.first.get(el) < ms) late = Math.min(late, rows[at][0]);
    }
    for (const a of finiteMotion()) if (a.effect.target && a.effect.target.isConnected) rowsOf(a.effect.target, rows);
    movedRows(ms, rows);
    if (late < Infinity) rows.push([late, Math.max(late, sizes().h)]);
    return rows;
  }

  // The page is judged by what it draws: logs "quiet id {touched, w, h, changed, changing}"
  // once every part of it has been quiet for settleMs since the helper last brought it into
  // the view or it last changed, or at once when the page can neither tell its view nor change
  // by itself, or once boundMs have passed; changed are the rows of what changed or came in
  // meanwhile, changing (at the bound) those that changed within the last settleMs.
  R.quiet = function (id, settleMs, boundMs) {
    const began = performance.now();
    const quietFor = () => {
      if (finiteMotion().length) noted(null);
      return performance.now() - Math.max(S.lastShown, S.lastChange);
    };
    const check = () => {
      const spent = performance.now() - began, quiet = quietFor();
      if (spent < boundMs && quiet < settleMs && !R.still())
        return setTimeout(check, Math.min(settleMs - quiet, boundMs - spent, 100));
      // What the page changes at its frames, due by now, comes with the next two.
      frames(2, () => {
        const spent = performance.now() - began;
        if (spent < boundMs && quietFor() < settleMs && !R.still()) return check();
        askPage('unwatch');
        const z = sizes();
        log('quiet', id, {touched: S.touched, w: z.w, h: z.h, changed: changedRows(),
                          changing: spent >= boundMs ? changingRows(settleMs) : []});
      });
    };
    setTimeout(check, 0);
    return true;
  };

  // Whether the page can neither tell its parts coming into the view nor change by itself:
  // nothing it could show late is to come.
  R.still = () => !seesItsView() && !atWork();

  R.loads = function (since) {
    S.loads = since;
    return true;
  };

  R.measure = function (side) {
    S.settleSpent = 0;
    own(() => { makeMark(side); scan(); });
    const z = sizes(), rg = region();
    return {scale: devicePixelRatio, w: z.w, h: z.h, cw: z.cw, ch: z.ch, markOk: markOk(), touched: S.touched,
            region: S.target ? [rg.x, rg.y, rg.w, rg.h] : null};
  };

  // A thorough view also gives what the page observes a frame to react. A view the page moved
  // away from by itself is told as moved, without its mark.
  R.view = function (id, x, y, first, last, thorough) {
    S.shown = -1;
    askPage('watch');
    own(() => {
      showFixed(first, last);
      if (S.atPage) window.scrollTo({left: S.atPage.x, top: S.atPage.y, behavior: 'instant'});
      scroll(x, y);
    });
    const moves = S.moves;
    // Scroll events reach the page at the next frame, what it observes one frame later.
    frames(thorough ? 2 : 1, () => {
      own(() => {
        if (S.dirty) scan();
        showFixed(first, last);
      });
      settle(thorough, why => {
        const moved = S.moves !== moves || movedAway();
        if (!moved) {
          own(() => paintMark(id));
          S.shown = id;
        }
        const p = position(), z = sizes();
        log('view', id, {x: p.x, y: p.y, w: z.w, h: z.h, frames: foreignFrames(region()),
                         footer: last ? footerTop() : null, touched: S.touched, unsettled: why, moved: moved,
                         changed: changedRows()});
      });
    });
    return true;
  };

  R.clearMark = function () {
    own(() => S.mark.style.setProperty('display', 'none', 'important'));
    return true;
  };

  // The page as it was, scrolled where the user had it, with the mark (none for -1) drawn
  // once more.
  R.restore = function (id, mark) {
    S.shown = -1;
    own(() => {
      for (const el of Array.from(S.saved.keys())) putBack(el);
      S.fixed.clear();
      S.sticky.clear();
      scroll(S.start.x, S.start.y);
      if (S.target) window.scrollTo({left: S.page.x, top: S.page.y, behavior: 'instant'});
      if (S.mark && mark >= 0) paintMark(mark);
    });
    S.at = S.atPage = null;
    frames(2, () => log('restored', id, {}));
    return true;
  };

  R.finish = function () {
    own(() => { if (S.mark) S.mark.remove(); });
    askPage('end');
    S.observer.disconnect();
    if (S.sizer) S.sizer.disconnect();
    removeEventListener('scroll', scrolled, true);
    document.removeEventListener('load', arrived, true);
    if (document.fonts) document.fonts.removeEventListener('loadingdone', fontsArrived);
    delete window.__ravelo;
    return true;
  };
  return true;
})()
)JS";


// Runs in the page's own world from the creation of its document, before the page's scripts:
// it knows whatever the page keeps scheduled or under way (timers due within AT_WORK_MS,
// intervals, animation frames, workers, requests, idle callbacks, sockets and message channels)
// and whether it observes its parts coming into
// the view or hears its scrolling, and counts apart the timers and requests the page starts
// while the helper watches (from a view's scroll until it settles) and those that these start
// in turn, a few links down, as long as they are due within a view's bound.
// The helper asks through an event whose related node carries the question and the answer.
// A frame of the page's origin counts into the page's own count: the page reaches its window
// and may time or ask through it, and what the frame does is the page's work as well. The
// browser does not always run the probe in a frame the page makes empty: the page puts it there
// itself as soon as it reaches the frame's window.
const char* const kProbe = R"JS(
(function () {
  'use strict';
  const KEY = Symbol.for('ravelo.probe');
  // A timer due later than AT_WORK_MS (a page's periodic report, a session's expiry) changes
  // nothing a capture could wait for.
  const LONGEST_MS = 5000, LINKS = 3, AT_WORK_MS = 10000;
  const has = (win, key) => Object.prototype.hasOwnProperty.call(win, key);
  // Probes a frame's window of the page's origin; another origin's is out of reach.
  const probeFrame = win => {
    try { if (win && !has(win, KEY)) install(win); } catch (e) { /* another origin */ }
  };

  function install(win) {
    // The count of the highest window above of the same origin, else one of this window's own.
    // Each window's entries carry its number, so that its timers' numbers, which are its own,
    // are told apart, and what it leaves is dropped when it goes.
    let shared = null;
    for (let w = win; w !== w.parent;) {
      w = w.parent;
      try { if (w[KEY]) shared = w[KEY]; } catch (e) { /* another origin: no count to reach */ }
    }
    const S = shared || {
      timers: new Set(), pending: new Set(), intervals: new Set(), frames: new Set(), workers: new Set(),
      requests: new Set(), inFlight: new Set(), watching: false, depth: 0, windows: 0, looks: false,
      idle: new Set(), channels: 0,
    };
    Object.defineProperty(win, KEY, {value: S});
    const me = S.windows++ + ':';
    let serial = 0;
    const realSet = win.setTimeout, realClear = win.clearTimeout;
    const realSetInterval = win.setInterval, realClearInterval = win.clearInterval;
    const realFrame = win.requestAnimationFrame, realCancelFrame = win.cancelAnimationFrame;
    // The page observes its parts coming into the view or hears its scrolling.
    if (win.IntersectionObserver) {
      const RealObserver = win.IntersectionObserver;
      win.IntersectionObserver = class IntersectionObserver extends RealObserver {
        constructor(...args) {
          super(...args);
          S.looks = true;
        }
      };
    }
    const scrolling = type => type === 'scroll' || type === 'scrollend';
    const realListen = win.EventTarget.prototype.addEventListener;
    win.EventTarget.prototype.addEventListener = function addEventListener(type) {
      if (scrolling(type)) S.looks = true;
      // Messages a page posts itself go on without a timer.
      if (type === 'message') S.channels++;
      return realListen.apply(this, arguments);
    };
    // Sockets and message channels carry on without timers or requests the probe sees: a page
    // that made one may go on changing.
    for (const name of ['WebSocket', 'MessageChannel', 'BroadcastChannel']) {
      const Real = win[name];
      if (!Real) continue;
      win[name] = {[name]: class extends Real {
        constructor(...args) {
          super(...args);
          S.channels++;
        }
      }}[name];
    }
    const realIdle = win.requestIdleCallback, realCancelIdle = win.cancelIdleCallback;
    if (realIdle) {
      win.requestIdleCallback = function requestIdleCallback(fn, options) {
        const id = realIdle.call(win, function () {
          S.idle.delete(me + id);
          return fn.apply(this, arguments);
        }, options);
        S.idle.add(me + id);
        return id;
      };
      win.cancelIdleCallback = function cancelIdleCallback(id) {
        S.idle.delete(me + id);
        return realCancelIdle.call(win, id);
      };
    }
    for (const holder of [win, win.Window && win.Window.prototype, win.Document.prototype, win.HTMLElement.prototype]) {
      for (const name of ['onscroll', 'onscrollend']) {
        const own = holder && Object.getOwnPropertyDescriptor(holder, name);
        if (!own || !own.set || !own.configurable) continue;
        Object.defineProperty(holder, name, Object.assign({}, own, {set: function (handler) {
          if (handler) S.looks = true;
          return own.set.call(this, handler);
        }}));
      }
    }
    const realFetch = win.fetch, realSend = win.XMLHttpRequest.prototype.send, RealWorker = win.Worker;
    const followed = () => S.watching || S.depth > 0 && S.depth < LINKS;
    const within = level => function (fn, thisArg, args) {
      const was = S.depth;
      S.depth = level;
      try { return fn.apply(thisArg, args); } finally { S.depth = was; }
    };
    win.setTimeout = function setTimeout(fn, delay, ...args) {
      const ms = Math.max(0, Number(delay) || 0);
      if (typeof fn !== 'function' || ms > AT_WORK_MS) return realSet.call(win, fn, delay, ...args);
      const follow = followed() && ms <= LONGEST_MS, run = within(follow ? S.depth + 1 : S.depth);
      const id = realSet.call(win, function () {
        S.timers.delete(me + id);
        S.pending.delete(me + id);
        return run(fn, this, arguments);
      }, delay, ...args);
      S.pending.add(me + id);
      if (follow) S.timers.add(me + id);
      return id;
    };
    win.setInterval = function setInterval() {
      const id = realSetInterval.apply(win, arguments);
      S.intervals.add(me + id);
      return id;
    };
    // Either clears a timer or an interval, as the browser's own do.
    const cleared = real => function (id) {
      S.timers.delete(me + id);
      S.pending.delete(me + id);
      S.intervals.delete(me + id);
      return real.call(win, id);
    };
    win.clearTimeout = cleared(realClear);
    win.clearInterval = cleared(realClearInterval);
    win.requestAnimationFrame = function requestAnimationFrame(fn) {
      const id = realFrame.call(win, function () {
        S.frames.delete(me + id);
        return fn.apply(this, arguments);
      });
      S.frames.add(me + id);
      return id;
    };
    win.cancelAnimationFrame = function cancelAnimationFrame(id) {
      S.frames.delete(me + id);
      return realCancelFrame.call(win, id);
    };
    const requested = () => {
      const key = me + 'r' + serial++;
      S.inFlight.add(key);
      if (followed()) S.requests.add(key);
      return () => {
        S.inFlight.delete(key);
        S.requests.delete(key);
      };
    };
    if (realFetch) {
      win.fetch = function fetch() {
        const answer = realFetch.apply(this, arguments), done = requested();
        answer.then(done, done);
        return answer;
      };
    }
    win.XMLHttpRequest.prototype.send = function send() {
      const done = requested();
      this.addEventListener('loadend', done);
      try { return realSend.apply(this, arguments); } catch (e) { done(); throw e; }
    };
    if (RealWorker) {
      const keys = new WeakMap();
      win.Worker = class Worker extends RealWorker {
        constructor(...args) {
          super(...args);
          keys.set(this, me + 'w' + serial++);
          S.workers.add(keys.get(this));
        }
        terminate() {
          S.workers.delete(keys.get(this));
          return super.terminate();
        }
      };
    }
    // A frame's document that goes (the frame removed or sent elsewhere) takes its work along.
    if (shared) {
      win.addEventListener('pagehide', () => {
        for (const set of [S.timers, S.pending, S.intervals, S.frames, S.workers, S.requests, S.inFlight, S.idle])
          for (const key of Array.from(set)) if (key.startsWith(me)) set.delete(key);
      });
    }
    // The page reaches its frames' windows through their elements and through its own
    // window's frames.
    for (const Frame of [win.HTMLIFrameElement, win.HTMLFrameElement]) {
      const content = Frame && Object.getOwnPropertyDescriptor(Frame.prototype, 'contentWindow');
      if (!content) continue;
      for (const name of ['contentWindow', 'contentDocument']) {
        const own = Object.getOwnPropertyDescriptor(Frame.prototype, name);
        Object.defineProperty(Frame.prototype, name, Object.assign({}, own, {get: function () {
          probeFrame(content.get.call(this));
          return own.get.call(this);
        }}));
      }
    }
    const frames = Object.getOwnPropertyDescriptor(win, 'frames');
    if (frames && frames.get && frames.configurable) {
      Object.defineProperty(win, 'frames', Object.assign({}, frames, {get: function () {
        for (let i = 0; i < win.length; ++i) probeFrame(win[i]);
        return frames.get.call(this);
      }}));
    }
    // Each load this document's engine finished is told to the window, whatever asked for it,
    // so that the loads still under way are known; a frame tells its own document's too. Their
    // addresses are kept for the helper, which asks whether a picture is in.
    const say = win.console.log.bind(win.console), ended = new Set();
    const loaded = url => {
      ended.add(url);
      say('\x01ravelo loaded 0 ' + JSON.stringify({url: url}));
    };
    const timing =
        win.PerformanceObserver && new win.PerformanceObserver(list => list.getEntries().forEach(e => loaded(e.name)));
    if (timing) timing.observe({type: 'resource'});
    if (win !== win.top) win.addEventListener('load', () => loaded(win.location.href));
    // The top document tells once it is there to be captured: it has its body, or it is parsed
    // (a document without one). The browser still shows the page before until then.
    if (win === win.top) {
      let told = false;
      const tell = () => {
        if (told || !win.document.body && win.document.readyState === 'loading') return;
        told = true;
        watch.disconnect();
        say('\x01ravelo document 0 {}');
      };
      const watch = new win.MutationObserver(tell);
      watch.observe(win.document, {childList: true, subtree: true});
      win.document.addEventListener('DOMContentLoaded', tell);
      tell();
    }
    win.document.addEventListener('ravelo-probe', e => {
      const node = e.relatedTarget;
      if (!node || !node.getAttribute) return;
      const command = node.getAttribute('cmd');
      if (command === 'loaded') {
        // What the observer has not been handed yet counts as well.
        if (timing) timing.takeRecords().forEach(e => loaded(e.name));
        node.setAttribute('state', ended.has(node.getAttribute('url')) ? '1' : '0');
        return;
      }
      if (command === 'watch') S.watching = true;
      else if (command === 'unwatch') S.watching = false;
      else if (command === 'end') {
        S.watching = false;
        S.timers.clear();
        S.requests.clear();
      }
      node.setAttribute('state', S.timers.size + ' ' + S.requests.size + ' ' +
                                 (S.pending.size + S.inFlight.size + S.idle.size) + ' ' +
                                 (S.intervals.size + S.frames.size + S.workers.size + S.channels) + ' ' +
                                 (S.looks ? 1 : 0));
    }, true);
  }

  if (!has(window, KEY)) install(window);
  return true;
})()
)JS";

}  // namespace

// The probe answers with five numbers: watched timers, watched requests, ending work, ongoing
// work, and whether the page looks at its view. While watched, a timer of 300 ms counts in the
// first and third, one of 7000 ms only in the third, one of 20000 ms in none. What a watched timer
// starts is followed even after the watch ends, up to three links, so a timer that keeps renewing
// itself cannot hold a view for ever. The KEY property marks a window as done, so a second run
// leaves it alone; replacing the functions twice would count work twice.
QString CaptureProbeScript() { return QString::fromLatin1(kProbe); }

// Running the script only defines window.__ravelo; a repeat in the same document returns true and
// keeps the state. start has to come first, as own() needs the observer it creates. measure comes
// before view, since it builds the mark that view paints. After restore, which puts back styles
// and scroll positions, resume is needed before more views. finish comes last and removes the
// mark, the observers and the object itself; it puts no styles back, so restore has to precede it.
// Both scripts are read as Latin-1, one character a byte: text outside it, added as UTF-8, would
// arrive garbled.
QString CaptureScript() { return QString::fromLatin1(kScript); }

// call is the method with its arguments, as JavaScript source: start(5000, 120000) becomes
// window.__ravelo ? __ravelo.start(5000, 120000) : null. It is put in unchanged, so it must be a
// single expression, and texts among its arguments must already be quoted and escaped as
// JavaScript.
QString CaptureScriptCall(const QString& call) {
  // The test makes the call harmless in a document without the helper, be it a new one after a
  // navigation or one where finish has removed it: the result is null instead of a script error.
  // None of the helper's methods returns null itself, so a caller can tell the two apart.
  return QStringLiteral("window.__ravelo ? __ravelo.") + call + QStringLiteral(" : null");
}

// Reads a line of the form: prefix, kind, space, number, space, JSON. For a rest of view 7 {"x":0}
// the spaces are found at 4 and 6, which gives the kind view, the number 7 and a map with x.
// Returns false for anything else, which makes the caller treat the line as an ordinary console
// message.
bool ParseCaptureScriptMessage(const QString& line, TCaptureScriptMessage& message) {
  // Has to equal what both scripts write in front of their lines, its closing space included: with
  // that space left in the rest, the kind would come out empty. A change to one of the three has
  // to be made in the others.
  const QLatin1String prefix(kCaptureScriptMessage);
  // The page's own messages leave here, with message untouched.
  if (!line.startsWith(prefix)) return false;
  const QString rest = line.mid(prefix.size());
  // Only the first two spaces divide the line. Kinds therefore must not contain a space, while the
  // JSON after the second may hold as many as it likes.
  const qsizetype what = rest.indexOf(QLatin1Char(' '));
  // A missing first space is carried on as -1, so that the one test below covers both spaces.
  const qsizetype number = what < 0 ? -1 : rest.indexOf(QLatin1Char(' '), what + 1);
  // A line that has the prefix but not its three parts is refused before message is changed.
  if (number < 0) return false;
  bool ok = false;
  // From here message is filled although the number has not been judged yet: after a false result
  // its contents must not be used.
  message.What = rest.left(what);
  // With spaces at 4 and 6, this takes one character from position 5. A number that is not a whole
  // decimal one, or is too large for int, gives 0 and sets ok to false.
  message.Number = rest.mid(what + 1, number - what - 1).toInt(&ok);
  // Text that is not a JSON object gives an empty map rather than a failure, so a kind without
  // data is still accepted; who reads Data has to expect missing keys. The lists the scripts send,
  // such as the changed rows, become nested QVariantLists, and numbers become numeric variants.
  message.Data = QJsonDocument::fromJson(rest.mid(number + 1).toUtf8()).object().toVariantMap();
  // The number alone decides here. The kind is not checked against a list: the page handles loaded
  // and document itself and passes the other kinds on, so a new kind logged by the helper needs no
  // change in this function.
  return ok;
}

}  // namespace ravelo
