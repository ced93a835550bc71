// The browser backend's JavaScript, linked into the page's program (--js-library).
mergeInto(LibraryManager.library, {
  // The bytes go into a Blob at once: the program drops its copy when the call returns.
  dressup_start_download: function(bytes, size, name, type) {
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: UTF8ToString(type)});
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The browser has taken the file long before.
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  },

  dressup_open_in_new_tab: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  },

  // Sizes the canvas to whole device pixels of the page; writes the page's size in CSS pixels.
  dressup_fit_canvas: function(width, height) {
    var canvas = Module['canvas'];
    if (!canvas) return 0;
    var ratio = window.devicePixelRatio || 1;
    // Layout works in 64ths of a CSS pixel: round up, or the canvas would be drawn a little
    // smaller than its pixels and resampled.
    var cssSize = function(pixels) { return Math.ceil(pixels / ratio * 64) / 64 + 'px'; };
    canvas.style.width = cssSize(Math.floor(window.innerWidth * ratio));
    canvas.style.height = cssSize(Math.floor(window.innerHeight * ratio));
    HEAP32[width >> 2] = window.innerWidth;
    HEAP32[height >> 2] = window.innerHeight;
    return 1;
  },

  // SDL's browser audio calls autoResumeAudioContext and dynCall, which nothing else keeps in the
  // build. That resume tries once, at the start of a touch, which the HTML standard does not count
  // as a gesture (the end of a touch is); this one tries at each gesture until the sound plays.
  dressup_resume_sound_on_gesture__deps: ['$autoResumeAudioContext', '$dynCall'],
  dressup_resume_sound_on_gesture: function() {
    var events = ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'];
    var stop = function() {
      events.forEach(function(name) { document.removeEventListener(name, resume, true); });
    };
    var resume = function() {
      var context = Module['SDL2'] && Module['SDL2'].audioContext;
      if (!context) return;
      if (context.state === 'running') return stop();
      context.resume().then(function() {
        if (context.state === 'running') stop();
      }, function() {});
    };
    events.forEach(function(name) { document.addEventListener(name, resume, true); });
  },

  // A hidden page gets no animation frames, and the game's clock would owe it every display tick
  // on its return: while hidden, the loop runs from a timer, which browsers slow to about once a
  // second, so that the ticks are taken a few at a time.
  dressup_step_while_hidden__deps: ['emscripten_set_main_loop_timing'],
  dressup_step_while_hidden: function() {
    document.addEventListener('visibilitychange', function() {
      if (document.hidden) {
        _emscripten_set_main_loop_timing(0 /* EM_TIMING_SETTIMEOUT */, 1000);
      } else {
        _emscripten_set_main_loop_timing(1 /* EM_TIMING_RAF */, 1);
      }
    });
  },

  dressup_record_first_frame: function() {
    if (Module['firstFrameMs'] !== undefined) return;
    Module['firstFrameMs'] = performance.now();
    if (Module['onFirstFrame']) Module['onFirstFrame'](Module['firstFrameMs']);
  },

  dressup_report_game_ended: function() {
    if (Module['onGameEnded']) Module['onGameEnded']();
  },
});
