// The fleet page's state: what the broker said about every module under
// dvs/SITE/MODULE/, kept as plain data. No DOM and no MQTT here, so that the
// ordinary test suite runs it under Node.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.DvsFleetModel = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // The 10 minutes of a module's trend, and the most readings messages they hold
  // at the bridge's fastest rate (one a second by default; "full" is thinned).
  var TREND_SPAN_MS = 10 * 60 * 1000;
  var TREND_MAX_POINTS = 1200;
  // A shelve lasts at most a shift.
  var SHELVE_MAX_S = 8 * 3600;
  var DEVICES = ['laser', 'probe', 'pulse', 'raman'];
  var SEVERITY_RANK = { alarm: 2, warning: 1 };
  var PRESET_NAME_MAX = 64;

  // dvs/SITE/MODULE/REST: the parts, or null for a topic of no module.
  function parseTopic(topic) {
    if (typeof topic !== 'string') return null;
    var parts = topic.split('/');
    if (parts.length < 4 || parts[0] !== 'dvs' || !parts[1] || !parts[2]) return null;
    return { site: parts[1], module: parts[2], kind: parts.slice(3).join('/') };
  }

  // JSON that must be an object; anything else is unreadable.
  function parseObject(text) {
    try {
      var v = JSON.parse(text);
      return v !== null && typeof v === 'object' && !Array.isArray(v) ? v : null;
    } catch (e) {
      return null;
    }
  }

  function isFiniteNumber(v) {
    return typeof v === 'number' && isFinite(v);
  }

  function parseTime(text) {
    var t = typeof text === 'string' ? Date.parse(text) : NaN;
    return isNaN(t) ? null : t;
  }

  function newModule(site, name) {
    return {
      site: site,
      name: name,
      status: null, // "online", "module-lost", "offline", "starting"
      statusSince: null, // when this page saw the status change, ms
      meta: null,
      readings: null, // the last readings message
      readingsAt: null, // when it arrived here, ms
      setpoints: null,
      alarms: [], // the retained alarms/active list
      events: [], // the latest transitions from the alarms stream
      unreadable: {}, // kind -> true while that topic's last payload made no sense
      trend: [], // {t, values} in arrival order, gaps kept as {t, gap: true}
      version: 0, // counts the messages that changed it, for the view to skip the rest
    };
  }

  function Fleet() {
    this.modules = new Map(); // "site/module" -> module
  }

  Fleet.prototype.module = function (site, name) {
    var key = site + '/' + name;
    var m = this.modules.get(key);
    if (!m) {
      m = newModule(site, name);
      this.modules.set(key, m);
    }
    return m;
  };

  Fleet.prototype.sites = function () {
    var seen = new Set();
    this.modules.forEach(function (m) {
      seen.add(m.site);
    });
    return Array.from(seen).sort();
  };

  // One MQTT message: updates the module it belongs to and says which, or
  // null when the topic is none of the page's. `now` is the arrival time, ms.
  Fleet.prototype.apply = function (topic, payloadText, now) {
    var where = parseTopic(topic);
    if (!where) return null;
    var kind = where.kind;
    if (kind.indexOf('cmd/') === 0 || kind.indexOf('reply/') === 0) return null;
    var known = ['status', 'meta', 'readings', 'setpoints', 'alarms', 'alarms/active', 'dropped'];
    if (known.indexOf(kind) < 0) return null;
    // A retained topic cleared by an empty payload forgets the module's part.
    var m = this.module(where.site, where.module);
    m.version++;
    if (kind === 'status') {
      var s = String(payloadText).trim();
      if (s === '') {
        m.status = null;
      } else if (s !== m.status) {
        m.status = s;
        m.statusSince = now;
        // A module that stops answering leaves a gap in its trend.
        if (s !== 'online') pushGap(m, now);
      }
      delete m.unreadable.status;
      return m;
    }
    if (kind === 'dropped') return m;
    var obj = parseObject(payloadText);
    if (!obj) {
      m.unreadable[kind] = true;
      return m;
    }
    delete m.unreadable[kind];
    if (kind === 'meta') m.meta = obj;
    else if (kind === 'setpoints') m.setpoints = obj;
    else if (kind === 'readings') applyReadings(m, obj, now);
    else if (kind === 'alarms/active') m.alarms = Array.isArray(obj.alarms) ? obj.alarms.filter(isAlarmEntry) : [];
    else if (kind === 'alarms') {
      m.events.unshift(obj);
      if (m.events.length > 50) m.events.length = 50;
    }
    return m;
  };

  function isAlarmEntry(a) {
    return a !== null && typeof a === 'object' && typeof a.alarm === 'string';
  }

  function applyReadings(m, obj, now) {
    if (obj.values === null || typeof obj.values !== 'object') {
      m.unreadable.readings = true;
      return;
    }
    var interval = readingsIntervalMs(m);
    var last = m.trend.length ? m.trend[m.trend.length - 1] : null;
    // Messages further apart than three intervals are not joined by a line.
    if (last && !last.gap && now - last.t > 3 * interval) pushGap(m, now);
    m.readings = obj;
    m.readingsAt = now;
    m.trend.push({ t: now, values: obj.values, min: obj.min || null, max: obj.max || null });
    var cutoff = now - TREND_SPAN_MS;
    var drop = 0;
    while (drop < m.trend.length && m.trend[drop].t < cutoff) drop++;
    if (m.trend.length - drop > TREND_MAX_POINTS) drop = m.trend.length - TREND_MAX_POINTS;
    if (drop) m.trend.splice(0, drop);
  }

  function pushGap(m, now) {
    if (m.trend.length && !m.trend[m.trend.length - 1].gap) m.trend.push({ t: now, gap: true });
  }

  // The seconds between readings messages the bridge promises (meta's rate,
  // or its query interval at the full rate), in ms.
  function readingsIntervalMs(m) {
    var meta = m.meta || {};
    if (isFiniteNumber(meta.rate) && meta.rate > 0) return meta.rate * 1000;
    if (isFiniteNumber(meta.interval) && meta.interval > 0) return meta.interval * 1000;
    return 1000;
  }

  // Readings older than three intervals are stale, as the panel marks them.
  function isStale(m, now) {
    if (m.readingsAt === null) return true;
    if (m.status !== 'online') return true;
    return now - m.readingsAt > 3 * readingsIntervalMs(m);
  }

  function worstAlarm(m) {
    var worst = null;
    m.alarms.forEach(function (a) {
      var rank = SEVERITY_RANK[a.severity] || 0;
      if (!worst || rank > (SEVERITY_RANK[worst.severity] || 0)) worst = a;
    });
    return worst;
  }

  // Higher is more urgent: an alarm, a module that cannot be seen, a warning.
  function urgency(m) {
    var worst = worstAlarm(m);
    var rank = worst ? SEVERITY_RANK[worst.severity] || 0 : 0;
    var score = rank * 2;
    if (m.status !== 'online') score = Math.max(score, 3);
    if (Object.keys(m.unreadable).length) score = Math.max(score, 1);
    return score;
  }

  // The modules of a site whose name holds `filter`, most urgent first, then by name.
  Fleet.prototype.list = function (site, filter) {
    var needle = (filter || '').toLowerCase();
    var out = [];
    this.modules.forEach(function (m) {
      if (site && m.site !== site) return;
      if (needle && m.name.toLowerCase().indexOf(needle) < 0) return;
      out.push(m);
    });
    out.sort(function (a, b) {
      var d = urgency(b) - urgency(a);
      if (d) return d;
      return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
    });
    return out;
  };

  // Every active alarm of a site's modules, alarms before warnings, then the oldest first.
  Fleet.prototype.alarmList = function (site) {
    var out = [];
    this.modules.forEach(function (m) {
      if (site && m.site !== site) return;
      m.alarms.forEach(function (a) {
        out.push({ module: m, alarm: a });
      });
    });
    out.sort(function (x, y) {
      var d = (SEVERITY_RANK[y.alarm.severity] || 0) - (SEVERITY_RANK[x.alarm.severity] || 0);
      if (d) return d;
      var tx = parseTime(x.alarm.raised) || 0;
      var ty = parseTime(y.alarm.raised) || 0;
      if (tx !== ty) return tx - ty;
      return x.module.name < y.module.name ? -1 : x.module.name > y.module.name ? 1 : 0;
    });
    return out;
  };

  // An unacknowledged alarm blinks until someone acknowledges it.
  function isUnacknowledged(alarm) {
    return typeof alarm.state === 'string' && alarm.state.indexOf('unacknowledged') >= 0;
  }

  // The reading table from meta, or null before meta arrived.
  function readingTable(m) {
    return m.meta && Array.isArray(m.meta.readings) ? m.meta.readings.filter(function (r) {
      return r && typeof r.key === 'string';
    }) : null;
  }

  // A number as the module's table wants it shown, or "—" when there is none.
  function formatValue(value, decimals) {
    if (!isFiniteNumber(value)) return '—';
    var d = isFiniteNumber(decimals) && decimals >= 0 && decimals <= 6 ? decimals : 2;
    return value.toFixed(d);
  }

  // A command for the bridge: {topic, payload} or {error} naming what is wrong.
  // Set-points are checked against the maxima the bridge announced in meta.
  function buildCommand(m, kind, args) {
    var base = 'dvs/' + m.site + '/' + m.name + '/cmd/';
    args = args || {};
    if (kind === 'set') {
      if (DEVICES.indexOf(args.device) < 0) return { error: 'device' };
      var max = m.meta && m.meta.setPointMaxima ? m.meta.setPointMaxima[args.device] : undefined;
      var mA = Number(args.mA);
      if (!Number.isInteger(mA) || mA < 0 || !isFiniteNumber(max) || mA > max)
        return { error: 'range', max: max };
      return { topic: base + 'set', payload: { device: args.device, mA: mA } };
    }
    if (kind === 'pump') {
      if (DEVICES.indexOf(args.device) < 0) return { error: 'device' };
      return { topic: base + 'pump', payload: { device: args.device, on: !!args.on } };
    }
    if (kind === 'ack' || kind === 'reset') {
      if (typeof args.alarm !== 'string' || !args.alarm) return { error: 'alarm' };
      return { topic: base + kind, payload: { alarm: args.alarm } };
    }
    if (kind === 'apply') {
      if (!isPresetName(args.preset)) return { error: 'preset' };
      return { topic: base + 'apply', payload: { preset: args.preset } };
    }
    if (kind === 'stop') return { topic: base + 'stop', payload: {} };
    if (kind === 'shelve') {
      if (typeof args.alarm !== 'string' || !args.alarm) return { error: 'alarm' };
      var s = Number(args.seconds);
      if (!Number.isInteger(s) || s <= 0 || s > SHELVE_MAX_S) return { error: 'duration', max: SHELVE_MAX_S };
      return { topic: base + 'shelve', payload: { alarm: args.alarm, seconds: s } };
    }
    return { error: 'kind' };
  }

  // A preset's name as the bridge takes it: its file's name in the bridge's
  // presets folder, never a path: letters, digits, "_", "-" and "." (not
  // first, no ".."), at most 64 characters.
  function isPresetName(name) {
    return typeof name === 'string' && name.length <= PRESET_NAME_MAX && /^[A-Za-z0-9_-][A-Za-z0-9_.-]*$/.test(name) &&
      name.indexOf('..') < 0;
  }

  // The presets offered for these modules: those that every one of them
  // announced in its meta, sorted.
  function presetChoices(modules) {
    var common = null;
    modules.forEach(function (m) {
      var own = m.meta && Array.isArray(m.meta.presets) ? m.meta.presets.filter(isPresetName) : [];
      common = common === null ? own : common.filter(function (n) {
        return own.indexOf(n) >= 0;
      });
    });
    return (common || []).slice().sort();
  }

  // One preset applied to several modules one after the other: a module is
  // asked only once the one before has applied it, and the first that does
  // not (refused, failed, expired, stopped, unanswered) ends the run, the
  // modules after it left as they were.
  // Each module's state: waiting, running, applied, failed, stopped, skipped.
  function PresetRun(modules, name) {
    this.name = name;
    this.entries = modules.map(function (m) {
      return { module: m, state: 'waiting', progress: null, answer: null, reason: '' };
    });
    this.index = -1;
    this.state = 'running'; // then applied, failed or stopped
    this.stopAsked = false;
  }

  PresetRun.prototype.current = function () {
    return this.index >= 0 && this.index < this.entries.length ? this.entries[this.index] : null;
  };

  // The module to send the preset to next, or null once the run has ended.
  PresetRun.prototype.next = function () {
    if (this.state !== 'running') return null;
    var cur = this.current();
    if (cur && (cur.state === 'running' || cur.state === 'waiting')) return null;
    if (this.stopAsked) {
      this.end('stopped');
      return null;
    }
    this.index++;
    if (this.index >= this.entries.length) {
      this.state = 'applied';
      return null;
    }
    this.entries[this.index].state = 'running';
    return this.entries[this.index].module;
  };

  // An answer of the current module's bridge: a progress message, or how
  // the preset ended there. True when that module is done.
  PresetRun.prototype.answer = function (answer) {
    var cur = this.current();
    if (!cur || cur.state !== 'running') return false;
    var result = answer && typeof answer.result === 'string' ? answer.result : 'failed';
    if (result === 'progress') {
      cur.progress = answer;
      return false;
    }
    cur.answer = answer || {};
    cur.reason = typeof cur.answer.reason === 'string' ? cur.answer.reason : '';
    if (result === 'applied') {
      cur.state = 'applied';
    } else {
      cur.state = result === 'stopped' ? 'stopped' : 'failed';
      this.end(cur.state);
    }
    return true;
  };

  // The current module never answered, or the broker refused the request.
  PresetRun.prototype.fail = function (reason) {
    var cur = this.current();
    if (!cur || cur.state !== 'running') return;
    cur.state = 'failed';
    cur.reason = reason;
    this.end('failed');
  };

  // The operator's stop: the module at work is stopped by its bridge (the
  // caller sends cmd/stop to it); no module after it begins.
  PresetRun.prototype.stop = function () {
    if (this.state !== 'running') return null;
    this.stopAsked = true;
    var cur = this.current();
    return cur && cur.state === 'running' ? cur.module : null;
  };

  PresetRun.prototype.end = function (state) {
    this.state = state;
    this.entries.forEach(function (e) {
      if (e.state === 'waiting') e.state = 'skipped';
    });
  };

  // A run as a line of text per module, for the page to show as text:
  // where the module stands, the step under way and its state, why it
  // ended. `t(key, args)` gives the page's texts.
  function runLines(run, t) {
    return run.entries.map(function (e) {
      var parts = [e.module.name + ': ' + t('run_' + e.state)];
      var p = e.progress;
      if (e.state === 'running' && p) {
        if (isFiniteNumber(p.step) && isFiniteNumber(p.steps)) parts.push(t('step', { step: p.step, steps: p.steps }));
        if (typeof p.action === 'string' && p.action) parts.push(p.action);
        if (isFiniteNumber(p.mA)) parts.push(p.mA + ' mA');
        if (isFiniteNumber(p.value)) parts.push(formatValue(p.value, 2));
        if (isFiniteNumber(p.elapsed)) parts.push(formatValue(p.elapsed, 1) + ' s');
      }
      if (e.reason) parts.push(e.reason);
      return { text: parts.join(' · '), state: e.state };
    });
  }

  // The trend of one reading as polylines: runs of points between gaps.
  function trendRuns(m, key, now) {
    var runs = [];
    var run = [];
    var cutoff = now - TREND_SPAN_MS;
    m.trend.forEach(function (p) {
      if (p.t < cutoff) return;
      if (p.gap) {
        if (run.length) runs.push(run);
        run = [];
        return;
      }
      var v = p.values ? p.values[key] : undefined;
      if (!isFiniteNumber(v)) {
        if (run.length) runs.push(run);
        run = [];
        return;
      }
      run.push({ t: p.t, v: v });
    });
    if (run.length) runs.push(run);
    return runs;
  }

  return {
    Fleet: Fleet,
    parseTopic: parseTopic,
    parseObject: parseObject,
    isStale: isStale,
    worstAlarm: worstAlarm,
    urgency: urgency,
    isUnacknowledged: isUnacknowledged,
    readingTable: readingTable,
    formatValue: formatValue,
    buildCommand: buildCommand,
    isPresetName: isPresetName,
    presetChoices: presetChoices,
    PresetRun: PresetRun,
    runLines: runLines,
    trendRuns: trendRuns,
    readingsIntervalMs: readingsIntervalMs,
    DEVICES: DEVICES,
    SHELVE_MAX_S: SHELVE_MAX_S,
    TREND_SPAN_MS: TREND_SPAN_MS,
  };
});
