// SPDX-License-Identifier: GPL-2.0-or-later
// Sharing what the page shows: the picture (4:3 as the render's frames, or the screen's own
// pixels), the run file of the run played, a run file to play (picked or dropped on the page),
// and a clip of the run as a GIF or a video, made in a worker (GwClip) while the page plays on.
var GwShare = (function () {
  var kSharpWidth = 1280, kSharpHeight = 960;  // the render's PNG frames and --at, by default
  var status = document.getElementById('sharestatus');

  function say(text) { status.textContent = text; }

  // Calls `use` with `text` as UTF-8 in the module's memory and its length in bytes.
  function withText(text, use) {
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    try { return use(p, size - 1); } finally { _free(p); }
  }

  // PNG files, written here: indexed ones with the frame's own palette, as the player's and the
  // render's are (a canvas would only give RGBA).
  var crcTable = (function () {
    var table = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    var c = 0xffffffff;
    for (var i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function chunk(type, data) {
    var out = new Uint8Array(12 + data.length);
    var view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (var i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  function uint32s(values) {
    var out = new Uint8Array(4 * values.length);
    var view = new DataView(out.buffer);
    values.forEach(function (v, i) { view.setUint32(4 * i, v); });
    return out;
  }

  // The bytes of a zlib stream of `bytes` (PNG's compression).
  function deflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  // picture: { width, height, channels (1 indexed, 3 RGB), pixels, palette (RGB bytes, indexed
  // only), aspect: [x, y] of pHYs }. Resolves with the PNG file as a Blob.
  function png(picture) {
    var stride = picture.width * picture.channels;
    var rows = new Uint8Array((stride + 1) * picture.height);
    for (var y = 0; y < picture.height; ++y) {
      rows.set(picture.pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);  // filter 0: none
    }
    return deflate(rows).then(function (compressed) {
      var header = new Uint8Array(13);
      new DataView(header.buffer).setUint32(0, picture.width);
      new DataView(header.buffer).setUint32(4, picture.height);
      header.set([8, picture.channels === 1 ? 3 : 2, 0, 0, 0], 8);
      var phys = new Uint8Array(9);  // pixels a unit across and down, the unit unknown
      phys.set(uint32s(picture.aspect));
      var parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header)];
      if (picture.palette) parts.push(chunk('PLTE', picture.palette));
      parts.push(chunk('pHYs', phys), chunk('IDAT', compressed), chunk('IEND', new Uint8Array(0)));
      return new Blob(parts, { type: 'image/png' });
    });
  }

  function save(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  function two(n) { return (n < 10 ? '0' : '') + n; }

  // "gnarfelwump-YYYYMMDD-HHMMSS" in local time, as the player names its screenshots.
  function stamp() {
    var d = new Date();
    return 'gnarfelwump-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
           two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }

  // Virtual nanoseconds as seconds with nine decimals, as --at and ?t= read them.
  function seconds(ns) {
    var whole = Math.floor(ns / 1e9);
    return whole + '.' + String(ns - whole * 1e9).padStart(9, '0');
  }

  function ready() { return runtimeInitialized && Module._gw_started() === 1 && Module._gw_picture_width() > 0; }

  // The picture shown: `native` the screen's own pixels, indexed; else 4:3 at the render's size.
  function savePicture(native) {
    if (!ready()) return;
    var ns = Module._gw_picture_ns();
    var picture;
    if (native) {
      var width = Module._gw_picture_width(), height = Module._gw_picture_height();
      var colours = Module._gw_picture_palette_size();
      var palette = HEAPU8.slice(Module._gw_picture_palette(), Module._gw_picture_palette() + 3 * colours);
      for (var i = 0; i < palette.length; ++i) palette[i] = (palette[i] << 2) | (palette[i] >> 4);  // 6 bits to 8
      var pixels = HEAPU8.slice(Module._gw_picture_pixels(), Module._gw_picture_pixels() + width * height);
      // 320x200 and 640x400 shown at 4:3 have pixels 5 wide to 6 high.
      picture = { width: width, height: height, channels: 1, pixels: pixels, palette: palette,
                  aspect: width * 5 === height * 8 ? [6, 5] : [1, 1] };
    } else {
      var rgb = Module._gw_picture_sharp(kSharpWidth, kSharpHeight);
      picture = { width: kSharpWidth, height: kSharpHeight, channels: 3, aspect: [1, 1],
                  pixels: HEAPU8.slice(rgb, rgb + kSharpWidth * kSharpHeight * 3) };
    }
    var name = stamp() + '-at-' + seconds(ns) + (native ? '-native' : '') + '.png';
    png(picture).then(function (blob) {
      save(blob, name);
      say('Saved ' + name);
    });
  }

  function saveRun() {
    if (!runtimeInitialized || Module._gw_started() !== 1) return;
    var text = UTF8ToString(Module._gw_run_file());
    if (!text) return;
    var name = stamp() + '-run.txt';
    save(new Blob([text], { type: 'text/plain' }), name);
    say('Saved ' + name + ': gnarfelwump --replay or gnarfelwump-render --replay plays it, and so does this page');
  }

  // A run file, picked or dropped: played from its start.
  function openRun(file) {
    if (!file || !runtimeInitialized || Module._gw_started() !== 1) return;
    file.text().then(function (text) {
      // While the page goes to a moment it cannot move again yet.
      if (Module._gw_shown_ns() < 0) {
        say('The page is still on its way to a moment: open ' + file.name + ' again once it plays');
        return;
      }
      var problem = withText(text, function (p, bytes) { return UTF8ToString(Module._gw_open_run(p, bytes)); });
      if (problem) {
        say(file.name + ': ' + problem);
        return;
      }
      GwPage.seekTo(0);
      say('Playing ' + file.name + ', with its own keys');
    });
  }

  function button(id, action) {
    document.getElementById(id).addEventListener('click', function (event) {
      // A pointer gives the focus back to the picture; from the keyboard the button keeps it.
      if (event.detail > 0) {
        event.currentTarget.blur();
        document.getElementById('picture').focus();
      }
      action();
    });
  }
  button('savepicture', function () { savePicture(false); });
  button('savepixels', function () { savePicture(true); });
  button('saverun', saveRun);
  var picker = document.getElementById('runfile');
  button('openrun', function () { picker.click(); });
  picker.addEventListener('change', function () {
    openRun(picker.files[0]);
    picker.value = '';
  });
  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length > 0) openRun(event.dataTransfer.files[0]);
  });
  // Ctrl+S: the picture; Ctrl+Shift+S: its pixels. The page leaves Ctrl chords to the browser
  // (page.js), and takes this one back from it here, after the demo's keyboard has seen it.
  function saveKey(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey || event.repeat || event.key.toLowerCase() !== 's') return false;
    event.preventDefault();
    savePicture(event.shiftKey);
    return true;
  }
  window.addEventListener('keydown', saveKey);

  // While an opened run file plays, its keys are the run's, as in the player's replay: the
  // visitor's keys and taps do not reach the demo (they would change the run without being in
  // it). The time keys still move in it, and the browser keeps its own keys.
  var kTimeKeys = ['ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home'];
  function replaying(event) {
    return runtimeInitialized && Module._gw_started() === 1 && Module._gw_replaying() === 1 &&
           !(event.target && event.target.closest && event.target.closest('#clip, #link'));
  }
  window.addEventListener('keydown', function (event) {
    if (!replaying(event)) return;
    event.stopImmediatePropagation();
    if (saveKey(event)) return;
    if (event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && kTimeKeys.indexOf(event.key) >= 0) {
      event.preventDefault();
      withText(event.key, function (key) { Module._gw_key_down(key, 1, event.repeat ? 1 : 0, performance.now()); });
    }
  }, true);
  window.addEventListener('keyup', function (event) { if (replaying(event)) event.stopImmediatePropagation(); }, true);
  window.addEventListener('pointerdown', function (event) {
    if (event.target && event.target.id === 'picture' && replaying(event)) {
      event.stopImmediatePropagation();
      event.preventDefault();
    }
  }, true);

  // Clips: the run file of this run goes to a worker, which plays it headless and encodes the
  // span; the page plays on meanwhile. GIFs as the render makes them by default (640x480, 35
  // frames a second), video as its video (1280x960, 70 frames a second).
  var kClips = {
    gif: { width: 640, height: 480, fps: 35, type: 'image/gif' },
    webm: { width: 1280, height: 960, fps: 70, type: 'video/webm' },
  };
  var kDefaultClipNs = 10e9;  // the last 10 s shown
  var kLongestClipNs = 60e9;  // a video's pictures, kept until encoded, fit in a worker's memory
  var clipFrom = document.getElementById('clipfrom'), clipTo = document.getElementById('clipto');
  var clipKind = document.getElementById('clipkind');
  var progressBar = document.getElementById('clipprogress'), cancel = document.getElementById('clipcancel');
  var clipping = null;  // { worker, name }

  var webCodecs = typeof VideoEncoder === 'function' && typeof VideoFrame === 'function';
  if (!webCodecs) {
    clipKind.querySelector('option[value=webm]').disabled = true;
    document.getElementById('clipnote').textContent =
      'This browser has no WebCodecs, so no video: it saves clips as GIF, with every frame exact.';
  }

  // The seconds typed into a field, as nanoseconds; null when it is empty or not a number.
  function fieldNs(field) {
    var value = field.value.trim();
    return value === '' || !isFinite(Number(value)) ? null : Math.round(Number(value) * 1e9);
  }

  // The clip's span when the moment shown is `now`: the frames from fromNs to before toNs,
  // endNs the last moment it shows. The run is known up to the moment shown: the clip ends
  // there at the latest, with the frame shown.
  function clipSpan(now) {
    var typedTo = fieldNs(clipTo);
    var endNs = typedTo !== null && typedTo <= now ? typedTo : now;
    var fromNs = fieldNs(clipFrom) !== null ? fieldNs(clipFrom) : Math.max(0, endNs - kDefaultClipNs);
    return { fromNs: fromNs, endNs: endNs, toNs: endNs === now ? now + 1 : endNs };
  }

  function shownNs() { return runtimeInitialized && Module._gw_started() === 1 ? Module._gw_shown_ns() : -1; }

  function endClip(text) {
    if (clipping) clipping.worker.terminate();
    clipping = null;
    progressBar.hidden = true;
    cancel.hidden = true;
    document.getElementById('saveclip').disabled = false;
    if (text) say(text);
  }

  function saveClip() {
    if (clipping) return;
    var now = shownNs();
    var run = now >= 0 ? UTF8ToString(Module._gw_run_file()) : '';
    if (!run) return;
    var span = clipSpan(now), fromNs = span.fromNs, endNs = span.endNs, toNs = span.toNs;
    if (fromNs < 0 || fromNs >= toNs) {
      say('The clip must start before it ends, and before the moment shown (' + (now / 1e9).toFixed(2) + ' s)');
      return;
    }
    if (endNs - fromNs > kLongestClipNs) {
      say('A clip is at most ' + kLongestClipNs / 1e9 + ' s long: the worker keeps its pictures in memory');
      return;
    }
    var kind = clipKind.value === 'webm' && webCodecs ? 'webm' : 'gif';
    var clip = kClips[kind];
    var name = stamp() + '-from-' + seconds(fromNs) + '-to-' + seconds(endNs) + '.' + kind;
    var source = URL.createObjectURL(new Blob([document.getElementById('clipworker').textContent], { type: 'text/javascript' }));
    var worker = new Worker(source);
    URL.revokeObjectURL(source);
    clipping = { worker: worker, name: name };
    progressBar.value = 0;
    progressBar.hidden = false;
    cancel.hidden = false;
    document.getElementById('saveclip').disabled = true;
    say('Making the clip');
    // A video's run is half the work, its encoding the other half.
    var runShare = kind === 'gif' ? 1 : 0.5;
    worker.onmessage = function (event) {
      var m = event.data;
      if (m.progress !== undefined) progressBar.value = runShare * Math.min(1, m.progress / toNs);
      if (m.encoded !== undefined) progressBar.value = runShare + (1 - runShare) * m.encoded;
      if (m.problem !== undefined) endClip('The clip failed: ' + m.problem);
      if (m.done !== undefined) {
        save(new Blob([m.done], { type: clip.type }), name);
        endClip('Saved ' + name);
      }
    };
    worker.onerror = function (event) { endClip('The clip failed: ' + event.message); };
    worker.postMessage({ run: run, fromNs: fromNs, toNs: toNs, kind: kind, width: clip.width, height: clip.height, fps: clip.fps });
  }

  // The clip's span on the timeline, over the scenes, on the timeline's own scale.
  var spanBox = document.createElement('div');
  spanBox.id = 'clipspan';
  spanBox.style.cssText = 'position: absolute; top: 0; bottom: 0; pointer-events: none; display: none;' +
                          'background: rgba(255, 204, 0, 0.25); border: 1px solid #fc0; box-sizing: border-box';
  document.getElementById('timeline').appendChild(spanBox);
  setInterval(function () {
    var scale = Number(document.getElementById('scenes').dataset.span);
    var now = shownNs();
    if (!scale || now < 0) return;
    var span = clipSpan(now);
    spanBox.style.display = span.fromNs < span.endNs ? 'block' : 'none';
    spanBox.style.left = (100 * span.fromNs / scale) + '%';
    spanBox.style.width = (100 * (span.endNs - span.fromNs) / scale) + '%';
    spanBox.dataset.span = String(scale);  // the scale it was placed on
  }, 250);

  button('saveclip', saveClip);
  cancel.addEventListener('click', function () { endClip('The clip was cancelled'); });
  button('clipstart', function () { if (shownNs() >= 0) clipFrom.value = seconds(shownNs()); });
  button('clipend', function () { if (shownNs() >= 0) clipTo.value = seconds(shownNs()); });
  // Typing in the clip's fields is not for the demo.
  [clipFrom, clipTo, clipKind].forEach(function (field) {
    ['keydown', 'keyup'].forEach(function (type) {
      field.addEventListener(type, function (event) { event.stopPropagation(); });
    });
  });

  return { say: say };
})();
