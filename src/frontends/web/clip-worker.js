// SPDX-License-Identifier: GPL-2.0-or-later
// The clip worker's script (ClipWorker.cpp calls it): encodes the frames of a span of a run as
// a GIF (gifenc, every picture with its exact palette) or as WebM video (WebCodecs' VP9 or VP8,
// muxed by webm-muxer), off the page's thread. The page posts
//   { run, fromNs, toNs, kind: 'gif' | 'webm', width, height, fps }
// and gets { progress: ns } as the run goes, for a video { encoded: fraction } as it encodes,
// then { done: bytes, endNs } or { problem: text }.
// Cancelling is the page ending the worker.
var GwClipWorker = (function () {
  var gif = null;
  var video = null;  // { encoder, muxer, failed }
  var task = null;
  var kKeyFrameEvery = 140;  // two seconds of frames at 70 a second

  function expand(v) { return (v << 2) | (v >> 4); }

  function gifFrame(pixels, left, top, width, height, palette, colours, delay) {
    var table = [];
    for (var i = 0; i < colours; ++i) {
      table.push([expand(HEAPU8[palette + 3 * i]), expand(HEAPU8[palette + 3 * i + 1]), expand(HEAPU8[palette + 3 * i + 2])]);
    }
    var at = gif.bytesView().length;
    // gifenc's delays are in milliseconds, written as hundredths. Each frame is drawn over the
    // one before (disposal 1).
    gif.writeFrame(HEAPU8.slice(pixels, pixels + width * height), width, height,
                   { palette: table, delay: delay * 10, repeat: 0, dispose: 1 });
    if (left !== 0 || top !== 0) {
      // gifenc places every frame at (0, 0): the image descriptor after the frame's graphic
      // control extension (8 bytes) gets its place (the first frame, after the header, is whole).
      var bytes = gif.bytesView();
      if (bytes[at + 8] !== 0x2c) throw new Error('unexpected GIF frame layout');
      bytes.set([left & 255, left >> 8, top & 255, top >> 8], at + 9);
    }
  }

  function sleep() { return new Promise(function (resolve) { setTimeout(resolve, 0); }); }

  // The video's pictures, each encoded with its moment and length; the encoder works on its own
  // threads, and only a few pictures wait for it at a time.
  async function encodeVideo(width, height) {
    var count = _gw_clip_pictures();
    var firstNs = count > 0 ? _gw_clip_picture_ns(0) : 0;
    for (var i = 0; i < count; ++i) {
      if (video.failed) throw video.failed;
      var rgba = _gw_clip_picture_rgba(i, width, height);
      var frame = new VideoFrame(HEAPU8.slice(rgba, rgba + width * height * 4), {
        format: 'RGBA', codedWidth: width, codedHeight: height,
        timestamp: Math.round((_gw_clip_picture_ns(i) - firstNs) / 1000),
        duration: Math.round(_gw_clip_picture_for_ns(i) / 1000),
      });
      video.encoder.encode(frame, { keyFrame: i % kKeyFrameEvery === 0 });
      frame.close();
      while (video.encoder.encodeQueueSize > 2) await sleep();
      if (i % 10 === 0) postMessage({ encoded: (i + 1) / count });
    }
  }

  function progress(atNs) { postMessage({ progress: atNs }); }

  // The first of VP9 and VP8 this browser encodes at this size.
  async function startVideo(width, height, fps) {
    var codecs = [['vp09.00.10.08', 'V_VP9'], ['vp8', 'V_VP8']];
    for (var i = 0; i < codecs.length; ++i) {
      var config = { codec: codecs[i][0], width: width, height: height, framerate: fps,
                     bitrate: Math.round(width * height * fps * 0.6), bitrateMode: 'variable', latencyMode: 'quality' };
      var support = await VideoEncoder.isConfigSupported(config).catch(function () { return { supported: false }; });
      if (!support.supported) continue;
      var muxer = new WebMMuxer.Muxer({
        target: new WebMMuxer.ArrayBufferTarget(),
        video: { codec: codecs[i][1], width: width, height: height, frameRate: fps },
      });
      video = { muxer: muxer, failed: null };
      video.encoder = new VideoEncoder({
        output: function (chunk, meta) { muxer.addVideoChunk(chunk, meta); },
        error: function (e) { video.failed = e; },
      });
      video.encoder.configure(config);
      return;
    }
    throw new Error('this browser encodes neither VP9 nor VP8 at ' + width + 'x' + height);
  }

  async function run(message) {
    if (message.kind === 'gif') gif = GwGifenc.GIFEncoder();
    else await startVideo(message.width, message.height, message.fps);
    var size = lengthBytesUTF8(message.run) + 1;
    var text = _malloc(size);
    stringToUTF8(message.run, text, size);
    var endNs = _gw_clip(text, size - 1, message.fromNs, message.toNs, message.kind === 'gif' ? 1 : 0,
                         message.width, message.height, message.fps);
    _free(text);
    if (endNs < 0) throw new Error(UTF8ToString(_gw_clip_problem()));
    var bytes;
    if (gif) {
      gif.finish();
      bytes = gif.bytes();
    } else {
      await encodeVideo(message.width, message.height);
      await video.encoder.flush();
      if (video.failed) throw video.failed;
      video.muxer.finalize();
      bytes = new Uint8Array(video.muxer.target.buffer);
    }
    postMessage({ done: bytes, endNs: endNs }, [bytes.buffer]);
  }

  function start() {
    if (task === null || !runtimeInitialized) return;
    var message = task;
    task = null;
    run(message).catch(function (e) { postMessage({ problem: String(e && e.message || e) }); });
  }

  self.onmessage = function (event) {
    task = event.data;
    start();
  };
  Module.onRuntimeInitialized = start;

  return { gifFrame: gifFrame, progress: progress };
})();
