// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the demo: the canvas, the page's clock, the refresh and key wake-ups, taps on
// the picture, the timeline, full screen, the word before playing and the offer to play again.
// The run itself is C++ (WebDisplay); it reaches this object through EM_JS calls and suspends
// in GwPage.wait.
var GwPage = (function () {
  var page = document.getElementById('page');
  var canvas = document.getElementById('picture');
  var message = document.getElementById('message');
  var resized = true;
  var canvasSize = [0, 0];  // in device pixels
  var waiter = null;       // the run's wait: { untilMs, onKey, resolve }
  var firstPictureMs = null;
  var refreshes = 0;  // for the test hook and the benchmark
  var started = false;     // the visitor has said to play
  // A phone or a tablet: a tap on the picture is its key.
  var touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  var lines = touch
    ? { playing: 'A tap on the picture ends a pause, the rings or the closing scroller, as any key does',
        end: 'The end. The button plays it again' }
    : { playing: 'Any key or a click on the picture ends a pause, the rings or the closing scroller \u00b7 Alt+Enter: full screen',
        end: 'The end. Enter or the button: play again' };

  // Says what went wrong in place of the key line and the controls, which are no use then.
  function showError(text) {
    message.textContent = text;
    message.hidden = false;
    ['keys', 'timecontrols', 'share', 'clip', 'timeline', 'start', 'progress'].forEach(function (id) { document.getElementById(id).hidden = true; });
  }

  // Without WebAssembly the demo cannot run: say so instead of showing a black picture.
  if (typeof WebAssembly !== 'object') {
    showError('This page plays the demo with WebAssembly, which this browser has turned off or does not have: ' +
              'turn it on (or use another browser) for the demo to play.');
    return null;
  }
  Module.onAbort = function () { showError('The demo stopped with an error: reload the page to play it again.'); };

  // ?presentation=webgl, worker, 2d or pixelated takes that way of drawing where the browser has it.
  var picture = GwPicture(canvas, function () { resized = true; },
                          new URLSearchParams(location.search).get('presentation') || '');

  // The page's clock. A hidden page gets no refresh, so the run stands still meanwhile; the
  // display's pacing then takes up from there instead of playing the gap through.
  function now() { return performance.now(); }

  // The canvas holds one pixel for each of the display's.
  function fitCanvas() {
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvasSize[0] !== width || canvasSize[1] !== height) {
      canvasSize = [width, height];
      picture.setSize(width, height);
      resized = true;
      scenesText = null;  // the timeline's names may fit now, or no longer
    }
  }

  function wake(onKeyOnly) {
    if (waiter === null || (onKeyOnly && !waiter.onKey)) return;
    var w = waiter;
    waiter = null;
    w.resolve();
  }

  // The page's wake-ups. While pictures come it wakes at every refresh, so each is drawn in
  // step with the screen; while the picture stands still it sleeps on a timer instead (a
  // refresh costs the page's thread a frame of its own). A hidden page wakes for nothing.
  var kStillAfterMs = 250;   // no picture drawn for this long: the picture stands still
  var kLookEveryMs = 100;    // the timeline and the canvas's size are looked at this often
  var lastDrawMs = -Infinity;
  var lastLookMs = -Infinity;
  var framePending = false;
  var timer = null, timerAtMs = Infinity;

  function tick() {
    var t = now();
    if (dragNs !== null) move();
    if (t - lastLookMs >= kLookEveryMs || dragNs !== null) {
      lastLookMs = t;
      updateTimeline();
      updateControls();
      fitCanvas();  // the rows under the picture, the zoom or the monitor may have changed
    }
    if (waiter !== null && !document.hidden && t >= waiter.untilMs) wake(false);
  }

  function refresh() {
    framePending = false;
    ++refreshes;
    tick();
    schedule();
  }

  function onTimer() {
    timer = null;
    timerAtMs = Infinity;
    tick();
    schedule();
  }

  function schedule() {
    var t = now();
    if (t - lastDrawMs < kStillAfterMs || dragNs !== null) {
      if (timer !== null) { clearTimeout(timer); timer = null; timerAtMs = Infinity; }
      if (!framePending) { framePending = true; requestAnimationFrame(refresh); }
      return;
    }
    if (framePending) return;  // the refresh asked for comes first
    var at = Math.min(t + kLookEveryMs, waiter !== null ? waiter.untilMs : Infinity);
    if (timer !== null && timerAtMs <= at) return;
    if (timer !== null) clearTimeout(timer);
    timerAtMs = at;
    timer = setTimeout(onTimer, Math.max(0, at - t));
  }

  // A long move in time (a link far ahead) works in slices: between two the browser has its
  // turn, through a message to the page itself (a timer would wait 4 ms at least, a refresh
  // up to a frame).
  var slices = new MessageChannel();
  var sliceResolve = null;
  slices.port1.onmessage = function () {
    var resolve = sliceResolve;
    sliceResolve = null;
    if (resolve) resolve();
  };
  function yieldToBrowser() {
    return new Promise(function (resolve) {
      sliceResolve = resolve;
      slices.port2.postMessage(0);
    });
  }

  // How far the move has come, over the picture: where it goes (said once to a screen reader),
  // the moment reached and a bar, and a button that cancels it as Escape does. Told every
  // slice, it changes on screen a few times a second only, and once a second for a visitor who
  // asks for less motion.
  var progressBox = document.getElementById('progress');
  var progressWhere = document.getElementById('progresswhere');
  var progressReached = document.getElementById('progressreached');
  var progressBar = document.getElementById('progressbar');
  var progressFill = document.getElementById('progressfill');
  var progressCancel = document.getElementById('progresscancel');
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  var progressShownMs = -Infinity;
  function showProgress(where, reachedSeconds, share, shownBefore) {
    var t = now();
    var first = progressBox.hidden;
    if (!first && t - progressShownMs < (reducedMotion.matches ? 1000 : 200)) return;
    progressShownMs = t;
    var goingTo = 'Going to ' + where;
    if (progressWhere.textContent !== goingTo) progressWhere.textContent = goingTo;
    progressReached.textContent = ': ' + reachedSeconds + ' s';
    progressCancel.textContent = shownBefore ? 'Stay where it was (Esc)' : 'Play from the start (Esc)';
    if (share >= 0) {
      progressBar.setAttribute('aria-valuenow', String(Math.floor(share * 100)));
      progressFill.style.transform = 'scaleX(' + share.toFixed(3) + ')';
    } else {
      progressBar.removeAttribute('aria-valuenow');  // how far is not known yet
      progressFill.style.transform = 'scaleX(0)';
    }
    progressBar.setAttribute('aria-valuetext', reachedSeconds + ' s of the run played');
    document.title = goingTo + ': ' + reachedSeconds + ' s \u00b7 Gnarfelwump';
    if (first) progressBox.hidden = false;
  }
  function progressOver() {
    var focused = document.activeElement === progressCancel;
    progressBox.hidden = true;
    progressWhere.textContent = '';
    if (focused) canvas.focus({ preventScroll: true });  // not lost to the page with the button
  }
  progressCancel.addEventListener('click', function (event) {
    if (!runtimeInitialized) return;
    Module._gw_cancel_move();
    if (event.detail > 0) canvas.focus();
  });

  var fullscreenButton = document.getElementById('fullscreen');
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (page.requestFullscreen) {
      page.requestFullscreen().catch(function () {});
    }
  }
  // The control says how to leave full screen while the page is in it.
  function onFullscreenChange() {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen (Esc)' : 'Full screen';
    fitCanvas();
  }

  // Calls `use` with `text` as UTF-8 in the module's memory. (Not ccall: while the run is
  // suspended, ccall takes every call for an asynchronous one.)
  function withText(text, use) {
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    try { return use(p); } finally { _free(p); }
  }

  // 1: the key went to the demo, 2: the page's full-screen key, 3: the browser's own key, 4: a
  // time key, 0: none of them (yet).
  function keyDown(key, mods, repeat) {
    return withText(key, function (k) { return Module._gw_key_down(k, mods, repeat ? 1 : 0, now()); });
  }

  // The timeline's own keys while it has the focus: the time keys without Shift.
  var kTimelineKeys = { ArrowLeft: 1, ArrowRight: 1, PageUp: 1, PageDown: 1, Home: 1, Backspace: 1 };

  function onKeyDown(event) {
    if (!runtimeInitialized) return;  // keys before the demo starts are not the demo's
    var target = event.target;
    if (target && target.id === 'link') {
      // The link's field keeps what selects and copies it, and Tab moves on from it as from any
      // control; any other key gives the focus back to the picture, and counts there.
      if (event.ctrlKey || event.metaKey || ['Shift', 'Control', 'Alt', 'Meta', 'Tab'].indexOf(event.key) >= 0) return;
      canvas.focus();
      target = canvas;
    }
    var plain = !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
    // A focused button takes Enter and the space bar as a click.
    if (target && target.tagName === 'BUTTON' && plain && (event.key === 'Enter' || event.key === ' ')) return;
    if (target === timeline && plain && kTimelineKeys[event.key]) {
      event.preventDefault();
      if (keyDown(event.key, 1, event.repeat) === 4) wake(false);
      return;
    }
    var mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    var kind = keyDown(event.key, mods, event.repeat);
    if (kind === 3) return;  // the browser does what it does with it
    event.preventDefault();
    if (kind === 2) toggleFullscreen();
    if (kind === 1) wake(true);
    if (kind === 4) wake(false);
  }

  function onKeyUp(event) {
    if (!runtimeInitialized) return;
    if (withText(event.key, function (key) { return Module._gw_key_up(key); }) === 1) wake(true);
  }

  // A tap or a click on the picture is a key for the demo: the space bar, at the moment it came.
  function onPointerDown(event) {
    if (!event.isPrimary || event.button !== 0) return;
    event.preventDefault();
    canvas.focus({ preventScroll: true, focusVisible: false });  // no outline for a pointer
    if (runtimeInitialized && keyDown(' ', 0, false) === 1) wake(true);
  }

  // The link to the moment shown: this page's address with the run's clock, keys and moment.
  function momentLink() {
    if (!runtimeInitialized || Module._gw_started() !== 1) return '';
    var query = UTF8ToString(Module._gw_moment_query());
    return query ? location.href.split('#')[0].split('?')[0] + '?' + query : '';
  }

  function showMomentLink() {
    var url = momentLink();
    if (!url) return;
    var field = document.getElementById('link');
    field.value = url;
    field.hidden = false;
    field.focus();
    field.select();
    // Where the browser lets the page write the clipboard, the link is there too.
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(url).catch(function () {});
  }

  // The timeline. Its scale is the furthest moment this run has shown and a tenth more, rounded
  // up to whole steps, so that its scenes are laid out again only when the scale takes a step.
  var kSpanStepNs = 15e9;
  var timeline = document.getElementById('timeline');
  var scenesBox = document.getElementById('scenes');
  var nowLine = document.getElementById('now');
  var furthestNs = 0;
  var scenesText = null;
  var scenesSpan = 0;
  var nowAt = '';          // the line's place as last set
  var valueSeconds = -1;   // the slider's value as last set, in whole seconds
  var sceneNow = '';       // the scene playing, as the title and the picture's name give it
  var dragNs = null;       // while a finger or the mouse holds the timeline: where it points
  var againResolve = null; // while the page offers to play again: takes the timeline's moment

  function spanNs() { return Math.ceil(Math.max(furthestNs, 1e9) * 1.1 / kSpanStepNs) * kSpanStepNs; }

  // The scene playing names the page and the picture.
  function nameScene(name) {
    if (name === sceneNow) return;
    sceneNow = name;
    // The title is the run's (the scene, the moment and how it plays: WebDisplay.cpp).
    canvas.setAttribute('aria-label', name ? 'The demo, playing its ' + name : 'The demo');
  }

  function updateTimeline() {
    if (!runtimeInitialized || Module._gw_started() !== 1) return;
    var nowNs = Module._gw_picture_ns();
    furthestNs = Math.max(furthestNs, Module._gw_virtual_ns());
    var text = UTF8ToString(Module._gw_scenes_now());
    var span = spanNs();
    if (text !== scenesText || span !== scenesSpan) {
      scenesText = text;
      scenesSpan = span;
      scenesBox.dataset.span = String(span);
      scenesBox.textContent = '';
      var last = '';
      text.split('\n').filter(Boolean).forEach(function (line) {
        var f = line.split(' ');
        var start = Number(f[1]), end = f[2] === '-' ? span : Number(f[2]);
        var segment = document.createElement('div');
        segment.className = f[2] === '-' ? 'scene open' : 'scene';
        segment.style.left = (100 * start / span) + '%';
        segment.style.width = (100 * (end - start) / span) + '%';
        segment.textContent = f[0];
        segment.title = f[0] + ' from ' + (start / 1e9).toFixed(2) + ' s' + (f[2] === '-' ? '' : ' to ' + (end / 1e9).toFixed(2) + ' s');
        scenesBox.appendChild(segment);
        last = f[2] === '-' ? f[0] : '';
      });
      Array.prototype.forEach.call(scenesBox.children, function (segment) {
        segment.classList.toggle('narrow', segment.scrollWidth > segment.clientWidth);
      });
      nameScene(last);
      timeline.setAttribute('aria-valuemax', String(Math.round(span / 1e9)));
    }
    var shownNs = dragNs !== null ? dragNs : nowNs;
    var at = (100 * shownNs / span).toFixed(2) + '%';
    if (at !== nowAt) {
      nowAt = at;
      nowLine.style.transform = 'translateX(' + at + ')';  // the line's box is as wide as the timeline
    }
    var seconds = Math.floor(shownNs / 1e9);
    if (seconds !== valueSeconds) {
      valueSeconds = seconds;
      timeline.setAttribute('aria-valuenow', String(seconds));
      timeline.setAttribute('aria-valuetext', seconds + ' s' + (sceneNow ? ', ' + sceneNow : ''));
    }
  }

  function timelineNs(event) {
    var box = timeline.getBoundingClientRect();
    var x = Math.min(Math.max(event.clientX - box.left, 0), box.width);
    return Math.round(x / Math.max(box.width, 1) * spanNs());
  }

  // A seek: the same run, as a link to that moment opens it, in place (a move still on its way,
  // a drag's, is replaced).
  function seekTo(ns) {
    if (againResolve !== null) {
      var resolve = againResolve;
      againResolve = null;
      resolve(ns);
    } else if (runtimeInitialized && Module._gw_seek_to(ns) === 1) {
      wake(false);
    }
  }

  // While dragging, the frame under the pointer, the run standing still there: once a refresh,
  // the latest place only.
  var scrubbedNs = null;  // where the drag last took the run
  function move() {
    if (!runtimeInitialized) return;
    if (dragNs !== scrubbedNs && againResolve === null && Module._gw_scrub_to(dragNs) === 1) {
      scrubbedNs = dragNs;
      wake(false);
    }
  }

  timeline.addEventListener('pointerdown', function (event) {
    if (!event.isPrimary || event.button !== 0) return;
    event.preventDefault();
    timeline.setPointerCapture(event.pointerId);
    dragNs = timelineNs(event);
    updateTimeline();
    schedule();
  });
  timeline.addEventListener('pointermove', function (event) {
    if (dragNs === null) return;
    dragNs = timelineNs(event);
    updateTimeline();
  });
  timeline.addEventListener('pointerup', function (event) {
    if (dragNs === null) return;
    var ns = timelineNs(event);
    dragNs = null;
    scrubbedNs = null;
    seekTo(ns);
  });
  timeline.addEventListener('pointercancel', function () { dragNs = null; scrubbedNs = null; });

  // The controls under the picture: pause, a frame back or on, slower, faster, backwards.
  var pauseButton = document.querySelector('#timecontrols [data-control="0"]');
  var backwardsButton = document.getElementById('backwards');
  Array.prototype.forEach.call(document.querySelectorAll('#timecontrols button'), function (button) {
    button.addEventListener('click', function () {
      if (!runtimeInitialized || Module._gw_started() !== 1) return;
      Module._gw_control(Number(button.dataset.control));
      // A pointer gives the focus back to the picture; from the keyboard the button keeps it.
      if (event.detail > 0) canvas.focus();
      wake(false);
      updateControls();
    });
  });
  function updateControls() {
    if (!runtimeInitialized || Module._gw_started() !== 1) return;
    pauseButton.textContent = Module._gw_paused() === 1 ? 'Play' : 'Pause';
    backwardsButton.setAttribute('aria-pressed', Module._gw_backwards() === 1 ? 'true' : 'false');
  }

  window.addEventListener('keydown', onKeyDown);
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', function () { if (runtimeInitialized) Module._gw_blur(); });
  // A button clicked by a pointer gives the focus back, so that the next key is the demo's
  // (a space bar would press the button again); from the keyboard it keeps the focus.
  function onClick(button, act) {
    button.addEventListener('click', function (event) {
      if (event.detail > 0) button.blur();
      act(event);
    });
  }
  onClick(fullscreenButton, toggleFullscreen);
  onClick(document.getElementById('linkmoment'), showMomentLink);
  // Saving and opening: two rows under the controls, shown when asked for (the picture makes
  // room for them).
  var saveMenu = document.getElementById('savemenu');
  onClick(saveMenu, function () {
    var open = saveMenu.getAttribute('aria-expanded') !== 'true';
    saveMenu.setAttribute('aria-expanded', open ? 'true' : 'false');
    saveMenu.textContent = open ? 'Hide saving' : 'Save\u2026';
    ['share', 'clip'].forEach(function (id) { document.getElementById(id).hidden = !open; });
    fitCanvas();
  });
  document.getElementById('playingline').textContent = lines.playing;
  document.getElementById('endline').textContent = lines.end;
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', onFullscreenChange);

  // The demo starts on the visitor's word: the rings can flash faster than is safe for some
  // people, and a visitor who asks for less motion is told that the demo is all motion.
  var kFlashWarning = 'A warning: about half a minute in, the rings flash, at some times of day four times a second.';
  var kMotionWarning = ' Your device asks for reduced motion: the demo moves throughout.';
  function play(event) {
    if (started) return;
    started = true;
    // A click from the keyboard (no pointer: detail 0) goes on from the picture, outlined.
    var byKeyboard = document.activeElement === document.getElementById('play') && event.detail === 0;
    document.getElementById('start').hidden = true;
    if (byKeyboard) canvas.focus({ preventScroll: true, focusVisible: true });
    ['keys', 'timecontrols', 'timeline'].forEach(function (id) { document.getElementById(id).hidden = false; });
    fitCanvas();
    if (holding) removeRunDependency('gw-play');
  }
  // The run waits for the word once the module is ready for it (a word that came before needs
  // no wait).
  var holding = false;
  Module.preRun = (Module.preRun || []).concat(function () {
    if (started) return;
    holding = true;
    addRunDependency('gw-play');
  });
  document.getElementById('warning').textContent =
    kFlashWarning + (window.matchMedia('(prefers-reduced-motion: reduce)').matches ? kMotionWarning : '');
  document.getElementById('start').hidden = false;
  document.getElementById('play').addEventListener('click', play);
  document.getElementById('play').focus();
  fitCanvas();
  schedule();

  return {
    now: now,
    canvasWidth: function () { return canvasSize[0]; },
    canvasHeight: function () { return canvasSize[1]; },
    takeResize: function () { var r = resized; resized = false; return r; },
    wait: function (untilMs, onKey) {
      return new Promise(function (resolve) {
        waiter = { untilMs: untilMs, onKey: onKey, resolve: resolve };
        schedule();
      });
    },
    largestUpscale: function () { return picture.largest; },
    yieldToBrowser: yieldToBrowser,
    showProgress: showProgress,
    progressOver: progressOver,
    draw: function (rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight) {
      picture.draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight);
      lastDrawMs = now();
      if (firstPictureMs === null) firstPictureMs = lastDrawMs;
      schedule();
    },
    offerPlayAgain: function () {
      var again = document.getElementById('again');
      var playing = document.getElementById('playingline'), end = document.getElementById('endline');
      again.hidden = false;
      playing.className = 'off';
      end.className = '';
      nameScene('');
      document.title = 'The end \u00b7 Gnarfelwump';
      return new Promise(function (resolve) {
        // The timeline may take the page back into the run instead: the moment, else -1.
        againResolve = function (ns) { finish(ns); };
        function done() { finish(-1); }
        function finish(ns) {
          againResolve = null;
          var focused = document.activeElement === again;
          again.hidden = true;
          playing.className = '';
          end.className = 'off';
          again.removeEventListener('click', done);
          window.removeEventListener('keydown', onEnter, true);
          if (focused) canvas.focus({ preventScroll: true });  // not lost to the page with the button
          if (ns < 0) furthestNs = 0;
          resolve(ns);
        }
        function onEnter(event) {
          var onOtherButton = event.target && event.target.tagName === 'BUTTON' && event.target !== again;
          if (event.key === 'Enter' && !event.altKey && !event.repeat && !onOtherButton) {
            event.stopImmediatePropagation();
            event.preventDefault();
            done();
          }
        }
        again.addEventListener('click', done);
        window.addEventListener('keydown', onEnter, true);
      });
    },
    showError: showError,
    firstPictureMs: function () { return firstPictureMs; },
    momentLink: momentLink,
    seekTo: seekTo,  // the same run at that moment (after the end too), as the timeline goes there
    presentation: function () { return picture.kind; },
    counts: function () {
      return { refreshes: refreshes, pictures: picture.drawn(), frames: runtimeInitialized ? Module._gw_frames_shown() : 0 };
    },
    play: play,
  };
})();

// The test hook: what the run shows, for tests that drive the page in a browser. Not an
// interface for anything else.
window.gnarfelwump = {
  // True once the page has started (the other calls need that).
  ready: function () { return runtimeInitialized && Module._gw_started() === 1; },
  // The run's virtual time in seconds.
  virtualSeconds: function () { return Module._gw_virtual_ns() / 1e9; },
  // The picture last shown: mode, size, colour attributes (one per pixel, top row first) and
  // the palette's 6-bit components (red, green, blue for each of 256 entries).
  picture: function () {
    var width = Module._gw_picture_width(), height = Module._gw_picture_height();
    return {
      mode: Module._gw_picture_mode(), width: width, height: height,
      pixels: Array.from(HEAPU8.subarray(Module._gw_picture_pixels(), Module._gw_picture_pixels() + width * height)),
      palette: Array.from(HEAPU8.subarray(Module._gw_picture_palette(), Module._gw_picture_palette() + 768)),
    };
  },
  // This run's scenes that have ended: [{ name, startNs, endNs }], the moments as decimal
  // strings of virtual nanoseconds.
  scenes: function () {
    return UTF8ToString(Module._gw_scene_times()).split('\n').filter(Boolean).map(function (line) {
      var f = line.split(' ');
      return { name: f[0], startNs: f[1], endNs: f[2] };
    });
  },
  // The keys this run received: [{ atNs, entered }], atNs as a decimal string of nanoseconds.
  keys: function () {
    return UTF8ToString(Module._gw_keys_received()).split('\n').filter(Boolean).map(function (line) {
      var f = line.split(' ');
      return { atNs: f[0], entered: f[1] === '1' };
    });
  },
  // The module's heap bytes in use and its memory's size: { inUse, size }.
  heap: function () { return { inUse: Module._gw_heap_in_use(), size: HEAPU8.length }; },
  // Milliseconds the last move in time took, from where its work began (a fresh machine, or the
  // time command taken by the run going on in place) to its first frame.
  lastSeekMs: function () { return Module._gw_last_seek_ms(); },
  // The link to the moment shown now, as the page's control gives it ('' before a picture).
  momentLink: function () { return GwPage.momentLink(); },
  // The virtual moment of the picture last shown, in nanoseconds.
  pictureNs: function () { return Module._gw_picture_ns(); },
  // How many runs have ended (the page then offers to play again).
  runsEnded: function () { return Module._gw_runs_ended(); },
  // performance.now() when the first picture was drawn.
  firstPictureMs: function () { return GwPage.firstPictureMs(); },
  // The canvas's size in device pixels: [width, height].
  canvasSize: function () { return [GwPage.canvasWidth(), GwPage.canvasHeight()]; },
  // How the picture is drawn: 'webgl', 'worker' or '2d'.
  presentation: function () { return GwPage.presentation(); },
  // The page's refreshes, the pictures drawn and the frames the run showed (the same picture
  // again too) so far: { refreshes, pictures, frames }.
  counts: function () { return GwPage.counts(); },
};
