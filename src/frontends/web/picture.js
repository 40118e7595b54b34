// SPDX-License-Identifier: GPL-2.0-or-later
// The picture on the page's canvas in the 4:3 rectangle, black around it. With a graphics card
// as every output shows it: each pixel repeated by whole factors, then one linear step.
//   webgl      a graphics card does both steps in two draws (the repeat into a texture of its
//              own, then the linear step); the page only hands over the picture when it changes.
//   pixelated  without one: the picture at its own size on a canvas of its own, which the
//              browser's compositor enlarges to the rectangle with sharp pixels (exactly the
//              repeat where the rectangle is a whole multiple of the picture; elsewhere some
//              pixels are one device pixel wider). At 4K this costs a small part of what
//              drawing every device pixel does, and a picture that does not change costs nothing.
// Two more, asked for by name (measured dearer without a graphics card):
//   worker     a worker's 2D canvas repeats the pixels and takes the linear step.
//   2d         the page repeats the pixels on a canvas of its own and the browser's compositor
//              takes the linear step.
// WebGL drawn on the processor (no graphics card) reads every picture back to the compositor,
// which costs the page more than any other way: it too is used only when asked for by name.
//
// GwPicture(canvas, onRestored, wanted) returns { kind, largest, setSize, draw, drawn }: kind is
// one of the names above, largest the widest repeat it takes, drawn() the pictures drawn so
// far (a worker skips those that come while it draws), setSize(width, height) sizes the
// canvas in device pixels, draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth,
// upHeight) shows a width x height picture (RGBA bytes at `rgba` in the module's memory)
// repeated to upWidth x upHeight, then at (x, y, rectWidth, rectHeight). onRestored(): draw
// again (the graphics card came back after a loss, or a worker is free for the latest picture).
// `wanted` names a way to take, where the browser has it ('' for the cheapest).
var GwPicture = (function () {
  var kLargest = 8192;

  var kSoftwareRenderers = /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i;

  // Whether WebGL runs on a graphics card, tried on a canvas of its own.
  function hardwareGl() {
    var gl = document.createElement('canvas').getContext('webgl', { failIfMajorPerformanceCaveat: true });
    if (!gl) return false;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !kSoftwareRenderers.test(renderer);
  }

  function webgl(canvas, onRestored, anyGl) {
    if (!anyGl && !hardwareGl()) return null;
    var attributes = { alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false };
    var gl = canvas.getContext('webgl', attributes);
    if (!gl) return null;
    var vertexShader =
      'attribute vec2 corner; uniform vec2 origin; uniform vec2 span; varying vec2 at;' +
      'void main() { at = origin + corner * span; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }';
    var fragmentShader =
      'precision highp float; uniform sampler2D picture; varying vec2 at;' +
      'void main() { gl_FragColor = texture2D(picture, at); }';
    var s = null;  // what lives on the card: lost with it
    var nativeSize = [0, 0], upSize = [0, 0];

    function compile(type, source) {
      var shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return shader;
    }

    function texture(filter) {
      var t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    }

    function setUp() {
      var program = gl.createProgram();
      gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexShader));
      gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentShader));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      var corners = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, corners);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
      var corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      s = {
        origin: gl.getUniformLocation(program, 'origin'),
        span: gl.getUniformLocation(program, 'span'),
        native: texture(gl.NEAREST),    // the picture at its own size
        upscaled: texture(gl.LINEAR),   // repeated by whole factors, then sampled linearly
        framebuffer: gl.createFramebuffer(),
      };
      nativeSize = [0, 0];
      upSize = [0, 0];
      return true;
    }

    if (!setUp()) return null;
    var viewport = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
    var largest = Math.min(kLargest, gl.getParameter(gl.MAX_TEXTURE_SIZE), viewport[0], viewport[1]);
    canvas.addEventListener('webglcontextlost', function (event) { event.preventDefault(); s = null; });
    canvas.addEventListener('webglcontextrestored', function () { if (setUp()) onRestored(); });

    function draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight) {
      if (s === null) return;
      var pixels = new Uint8Array(HEAPU8.buffer, rgba, width * height * 4);
      gl.bindTexture(gl.TEXTURE_2D, s.native);
      if (nativeSize[0] !== width || nativeSize[1] !== height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        nativeSize = [width, height];
      } else {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      }
      // The whole repeats, sharp: the top row stays at the texture's start.
      gl.bindFramebuffer(gl.FRAMEBUFFER, s.framebuffer);
      if (upSize[0] !== upWidth || upSize[1] !== upHeight) {
        gl.bindTexture(gl.TEXTURE_2D, s.upscaled);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, upWidth, upHeight, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, s.upscaled, 0);
        upSize = [upWidth, upHeight];
        gl.bindTexture(gl.TEXTURE_2D, s.native);
      }
      gl.viewport(0, 0, upWidth, upHeight);
      gl.uniform2f(s.origin, 0, 0);
      gl.uniform2f(s.span, 1, 1);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      // The one linear step to the rectangle, black around it; the canvas counts rows upwards.
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.viewport(x, canvas.height - y - rectHeight, rectWidth, rectHeight);
      gl.bindTexture(gl.TEXTURE_2D, s.upscaled);
      gl.uniform2f(s.origin, 0, 1);
      gl.uniform2f(s.span, 1, -1);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }

    return { kind: 'webgl', largest: largest, setSize: sizeOf(canvas), draw: counted(draw), drawn: drawnCount };
  }

  function sizeOf(canvas) {
    return function (width, height) { canvas.width = width; canvas.height = height; };
  }

  var drawn = 0;
  function drawnCount() { return drawn; }
  function counted(draw) {
    return function () { draw.apply(null, arguments); ++drawn; };
  }

  // The worker's side: the picture's three canvases, drawn at each message.
  function workerMain() {
    var canvas = null, context = null, native = null, nativeContext = null, upscaled = null, upscaledContext = null;
    onmessage = function (message) {
      var m = message.data;
      if (m.canvas) {
        canvas = m.canvas;
        context = canvas.getContext('2d', { alpha: false });
        native = new OffscreenCanvas(1, 1);
        nativeContext = native.getContext('2d');
        upscaled = new OffscreenCanvas(1, 1);
        upscaledContext = upscaled.getContext('2d');
        return;
      }
      if (canvas.width !== m.canvasWidth || canvas.height !== m.canvasHeight) {
        canvas.width = m.canvasWidth;
        canvas.height = m.canvasHeight;
      }
      if (native.width !== m.width || native.height !== m.height) { native.width = m.width; native.height = m.height; }
      if (upscaled.width !== m.upWidth || upscaled.height !== m.upHeight) {
        upscaled.width = m.upWidth;
        upscaled.height = m.upHeight;
      }
      nativeContext.putImageData(new ImageData(new Uint8ClampedArray(m.rgba), m.width, m.height), 0, 0);
      upscaledContext.imageSmoothingEnabled = false;
      upscaledContext.drawImage(native, 0, 0, m.upWidth, m.upHeight);
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'low';
      context.drawImage(upscaled, m.x, m.y, m.rectWidth, m.rectHeight);
      postMessage('drawn');
    };
  }

  // A worker draws; one picture at a time is on its way, and a newer one waits in its place.
  function worker(canvas, onRestored) {
    if (!canvas.transferControlToOffscreen || typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') {
      return null;
    }
    var thread, offscreen;
    try {
      var source = URL.createObjectURL(new Blob(['(' + workerMain.toString() + ')()'], { type: 'text/javascript' }));
      thread = new Worker(source);
      URL.revokeObjectURL(source);
      offscreen = canvas.transferControlToOffscreen();
    } catch (e) {
      if (thread) thread.terminate();
      return null;  // a page that may start no workers, or a canvas that has a context already
    }
    thread.postMessage({ canvas: offscreen }, [offscreen]);
    var size = [canvas.width, canvas.height];
    var busy = false, waiting = false;
    thread.onmessage = function () {
      busy = false;
      ++drawn;
      if (waiting) { waiting = false; onRestored(); }
    };

    function draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight) {
      if (busy) { waiting = true; return; }
      busy = true;
      var copy = HEAPU8.slice(rgba, rgba + width * height * 4).buffer;
      thread.postMessage({ rgba: copy, width: width, height: height, x: x, y: y, rectWidth: rectWidth,
                           rectHeight: rectHeight, upWidth: upWidth, upHeight: upHeight,
                           canvasWidth: size[0], canvasHeight: size[1] }, [copy]);
    }

    return { kind: 'worker', largest: kLargest, setSize: function (w, h) { size = [w, h]; }, draw: draw,
             drawn: drawnCount };
  }

  // A canvas of its own under the page's, which stays clear and takes the pointer and the focus;
  // its size on the page is the rectangle's, so the browser's compositor enlarges it. `repeat`:
  // it holds the pixels repeated by whole factors and the compositor takes the linear step;
  // else it holds the picture at its own size, enlarged with sharp pixels.
  function canvas2d(canvas, repeat) {
    var native = document.createElement('canvas');   // the picture at its own size
    var nativeContext = native.getContext('2d', { alpha: false });  // opaque: the compositor need not blend it
    var shown = repeat ? document.createElement('canvas') : native;  // on the page
    var shownContext = repeat ? shown.getContext('2d', { alpha: false }) : null;
    var size = [1, 1];  // the page's canvas in device pixels
    var box = '';
    shown.style.cssText = 'position: absolute; pointer-events: none; image-rendering: ' + (repeat ? 'auto' : 'pixelated');
    shown.hidden = true;
    canvas.parentNode.insertBefore(shown, canvas);

    function draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight) {
      if (native.width !== width || native.height !== height) { native.width = width; native.height = height; }
      if (repeat && (shown.width !== upWidth || shown.height !== upHeight)) { shown.width = upWidth; shown.height = upHeight; }
      // The rectangle in the page's pixels, from the canvas's device pixels.
      var ratio = size[0] / (canvas.clientWidth || 1);
      var place = [canvas.offsetLeft + x / ratio, canvas.offsetTop + y / ratio, rectWidth / ratio, rectHeight / ratio].join();
      if (place !== box) {
        box = place;
        var style = shown.style;
        style.left = canvas.offsetLeft + x / ratio + 'px';
        style.top = canvas.offsetTop + y / ratio + 'px';
        style.width = rectWidth / ratio + 'px';
        style.height = rectHeight / ratio + 'px';
        shown.hidden = false;
      }
      nativeContext.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height), 0, 0);
      if (repeat) {
        shownContext.imageSmoothingEnabled = false;
        shownContext.drawImage(native, 0, 0, upWidth, upHeight);
      }
    }

    return { kind: repeat ? '2d' : 'pixelated', largest: kLargest, setSize: function (w, h) { size = [w, h]; },
             draw: counted(draw), drawn: drawnCount };
  }

  return function (canvas, onRestored, wanted) {
    if (wanted === 'webgl') return webgl(canvas, onRestored, true) || canvas2d(canvas, true);
    if (wanted === 'worker') return worker(canvas, onRestored) || canvas2d(canvas, true);
    if (wanted === '2d') return canvas2d(canvas, true);
    if (wanted === 'pixelated') return canvas2d(canvas, false);
    return webgl(canvas, onRestored, false) || canvas2d(canvas, false);
  };
})();
