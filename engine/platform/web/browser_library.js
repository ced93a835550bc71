// The browser backend's JavaScript, linked into the page's program (--js-library). The page
// (web/page.html) may give Module hooks: onFirstFrame, onGameEnded, onPackageFailed, onFitted,
// onStartFailed.
mergeInto(LibraryManager.library, {
  // The bytes go into a Blob at once: the program drops its copy when the call returns. Where the
  // browser can share files, the system's share sheet offers the file; elsewhere it downloads.
  dressup_save_file: function(bytes, size, name, type) {
    var fileName = UTF8ToString(name);
    var mediaType = UTF8ToString(type);
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: mediaType});
    var download = function() {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = fileName;
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
      // The browser has taken the file long before.
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    };
    var file = null;
    try {
      file = new File([blob], fileName, {type: mediaType});
    } catch (e) {}
    var shareable = false;
    try {
      shareable = !!(file && navigator.canShare && navigator.share && navigator.canShare({files: [file]}));
    } catch (e) {}
    if (!shareable) return download();
    var share = function() {
      navigator.share({files: [file]}).catch(function(error) {
        // The player closed the sheet: nothing to do. Any other refusal falls back to a download.
        if (error && error.name === 'AbortError') return;
        download();
      });
    };
    // Sharing needs a gesture. The save button reacts to the press, and the start of a touch is
    // no gesture: then the sheet opens when the finger lifts.
    var active = navigator.userActivation ? navigator.userActivation.isActive : true;
    if (active) return share();
    var events = ['touchend', 'pointerup', 'click', 'keydown'];
    var once = function() {
      events.forEach(function(e) { document.removeEventListener(e, once, true); });
      share();
    };
    events.forEach(function(e) { document.addEventListener(e, once, true); });
  },

  dressup_open_in_new_tab: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  },

  // Sizes the canvas to the page; writes the page's size in CSS pixels, the window size that SDL
  // opens. SDL then gives the canvas floor(size * ratio) pixels; the CSS size set here is exactly
  // those pixels, so that one canvas pixel is one device pixel.
  dressup_fit_canvas__deps: ['$pageFit'],
  dressup_fit_canvas: function(width, height) {
    var canvas = Module['canvas'];
    if (!canvas) return 0;
    var ratio = window.devicePixelRatio || 1;
    var w = window.innerWidth, h = window.innerHeight;
    pageFit.fitted = {ratio: ratio, pixelsW: Math.floor(w * ratio), pixelsH: Math.floor(h * ratio)};
    pageFit.place();
    HEAP32[width >> 2] = w;
    HEAP32[height >> 2] = h;
    return 1;
  },

  // The game is fitted once, to the page as it was at start-up. When the viewport changes later
  // (a turned phone, a resized window, a download bar), the whole canvas is scaled to the new
  // viewport, aspect kept, and centred; SDL maps pointer and touch positions through the canvas's
  // box on the page, so they follow the same scale.
  $pageFit: {
    fitted: null,
    listening: false,
    cssSize: function(pixels, ratio) {
      // Layout works in 64ths of a CSS pixel: round up, or the canvas would be drawn a little
      // smaller than its pixels and resampled.
      return Math.ceil(pixels / ratio * 64) / 64;
    },
    place: function() {
      var canvas = Module['canvas'], f = pageFit.fitted;
      if (!canvas || !f) return;
      var fullW = pageFit.cssSize(f.pixelsW, f.ratio), fullH = pageFit.cssSize(f.pixelsH, f.ratio);
      var scale = Math.min(window.innerWidth / fullW, window.innerHeight / fullH);
      // At the fitted size (give or take the rounding above) nothing is resampled.
      if (scale > 0.999 && scale < 1.001 && (window.devicePixelRatio || 1) === f.ratio) scale = 1;
      var w = scale === 1 ? fullW : fullW * scale, h = scale === 1 ? fullH : fullH * scale;
      canvas.style.width = w + 'px';
      canvas.style.height = h + 'px';
      canvas.style.left = (scale === 1 ? 0 : (window.innerWidth - w) / 2) + 'px';
      canvas.style.top = (scale === 1 ? 0 : (window.innerHeight - h) / 2) + 'px';
      // At 1:1 a canvas pixel lands on a device pixel even where layout rounds its box by a
      // fraction; scaled, it is smoothed.
      canvas.style.imageRendering = scale === 1 ? 'pixelated' : 'auto';
      pageFit.scale = scale;
      if (Module['onFitted']) Module['onFitted'](scale);
      if (!pageFit.listening) {
        pageFit.listening = true;
        window.addEventListener('resize', pageFit.place);
        if (window.visualViewport) window.visualViewport.addEventListener('resize', pageFit.place);
        window.addEventListener('orientationchange', pageFit.place);
      }
    },
  },

  // SDL's browser audio calls autoResumeAudioContext and dynCall, which nothing else keeps in the
  // build. That resume tries once, at the start of a touch, which the HTML standard does not count
  // as a gesture (the end of a touch is); this one tries at each gesture until the sound plays.
  // While the page is hidden the sound is suspended, and it goes on where it was when the page
  // shows again; a sound that was not playing stays as it was.
  dressup_resume_sound_on_gesture__deps: ['$autoResumeAudioContext', '$dynCall'],
  dressup_resume_sound_on_gesture: function() {
    var events = ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'];
    var context = function() { return Module['SDL2'] && Module['SDL2'].audioContext; };
    var started = false;
    var stop = function() {
      started = true;
      events.forEach(function(name) { document.removeEventListener(name, resume, true); });
    };
    var resume = function() {
      var c = context();
      if (!c || document.hidden) return;
      if (c.state === 'running') return stop();
      c.resume().then(function() {
        if (c.state === 'running') stop();
      }, function() {});
    };
    events.forEach(function(name) { document.addEventListener(name, resume, true); });
    var suspendedWhileHidden = false;
    document.addEventListener('visibilitychange', function() {
      var c = context();
      if (!c) return;
      if (document.hidden) {
        if (c.state !== 'running') return;
        suspendedWhileHidden = true;
        c.suspend().catch(function() {});
      } else if (suspendedWhileHidden) {
        suspendedWhileHidden = false;
        c.resume().catch(function() {});
      }
    });
  },

  // The page's loop: one step of the program, then sleep until the step's next due time, or until
  // input when nothing is due. Input and work due at once run at the next animation frame (one
  // step for all the input of a frame); later work from a timer, so that a page with nothing to
  // do asks for no frames at all. A hidden page gets no animation frames, and the game's clock
  // would owe it every display tick on its return: while hidden, steps run from timers, which
  // browsers slow to about once a second, so that the ticks are taken a few at a time.
  dressup_run_page_loop: function() {
    var frame = 0, timer = 0, ended = false;
    var run = function() {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      if (timer) clearTimeout(timer);
      timer = 0;
      if (ended) return;
      var delay = _dressup_page_step();
      if (delay === -2) {
        ended = true;
        return;
      }
      if (delay < 0) return;
      if (delay === 0 && !document.hidden) frame = requestAnimationFrame(run);
      else timer = setTimeout(run, delay);
    };
    var wake = function() {
      if (ended) return;
      if (document.hidden) {
        // No animation frame comes to a hidden page.
        if (frame) cancelAnimationFrame(frame);
        frame = 0;
        if (!timer) timer = setTimeout(run, 0);
        return;
      }
      if (frame) return;
      if (timer) clearTimeout(timer);
      timer = 0;
      frame = requestAnimationFrame(run);
    };
    ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'touchstart', 'touchmove',
     'touchend', 'touchcancel', 'mousedown', 'mousemove', 'mouseup', 'keydown', 'keyup', 'wheel',
     'focus', 'blur', 'resize'].forEach(function(name) {
      window.addEventListener(name, wake, {capture: true, passive: true});
    });
    document.addEventListener('visibilitychange', wake);
    Module['wakePageLoop'] = wake;
    wake();
  },

  dressup_package_settled: function() {
    return Module['packageSettled'] ? 1 : 0;
  },

  // The sounds that the page fetches apart (page.html's Module.sounds: name -> {state, bytes}).
  // Answers the size of an arrived sound and copies it when it fits; -1 while it is on its way,
  // -2 when its fetch failed (the page has said why), -3 when the page has no such file. The
  // page lets go of its copy once the program has taken it.
  dressup_sound_bytes: function(name, into, capacity) {
    var sounds = Module['sounds'] || {};
    var key = UTF8ToString(name);
    var sound = Object.prototype.hasOwnProperty.call(sounds, key) ? sounds[key] : null;
    if (!sound) return -3;
    if (sound.state === 'failed') return -2;
    if (sound.state !== 'arrived' || !sound.bytes) return -1;
    var size = sound.bytes.length;
    if (into && capacity >= size) {
      HEAPU8.set(sound.bytes, into);
      sound.bytes = null;
      sound.state = 'taken';
    }
    return size;
  },

  // What the page and its tests can see of the sound: each start, with its volume.
  dressup_report_sound_started: function(name, volume) {
    var started = Module['soundsStarted'] || (Module['soundsStarted'] = []);
    started.push({name: UTF8ToString(name), volume: volume});
  },

  dressup_record_first_frame: function() {
    if (Module['firstFrameMs'] !== undefined) return;
    Module['firstFrameMs'] = performance.now();
    if (Module['onFirstFrame']) Module['onFirstFrame'](Module['firstFrameMs']);
  },

  dressup_report_game_ended: function() {
    if (Module['onGameEnded']) Module['onGameEnded']();
  },

  // The game's state for the page to keep while it is hidden (page.html stores it).
  dressup_store_kept_state: function(text) {
    Module['keptState'] = UTF8ToString(text);
  },

  // The state that the page saved before the browser discarded it (Module.savedState): answers
  // its size in bytes and copies it when it fits; 0 when there is none.
  dressup_saved_state: function(into, capacity) {
    var text = Module['savedState'];
    if (typeof text !== 'string' || text.length === 0) return 0;
    var size = lengthBytesUTF8(text);
    if (into && capacity >= size) {
      // stringToUTF8 writes a terminating zero as well: the program's buffer has room for it.
      stringToUTF8(text, into, size + 1);
    }
    return size;
  },

  dressup_device_memory_gib: function() {
    var gib = Number(navigator.deviceMemory);
    return isFinite(gib) && gib > 0 ? gib : 0;
  },

  dressup_report_start_failed: function(reason) {
    var text = UTF8ToString(reason);
    console.error('dressup: the game could not start: ' + text);
    if (Module['onStartFailed']) Module['onStartFailed'](text);
  },

  dressup_report_package_failed: function(reason) {
    var text = UTF8ToString(reason);
    console.error('dressup: the game package could not load: ' + text);
    if (Module['onPackageFailed']) Module['onPackageFailed'](text);
  },
});
