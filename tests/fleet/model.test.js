// The fleet page's logic without a browser: what it makes of the broker's
// messages, what it shows as live, how it orders, what it would send.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const page = path.join(__dirname, '..', '..', 'fleet');
const M = require(path.join(page, 'model.js'));
const T = require(path.join(page, 'texts.js'));

const META = JSON.stringify({
  version: '1.0',
  readings: [
    { key: 'grating_temperature_C', caption: '光栅温度', englishCaption: 'Grating temp.', unit: '℃', decimals: 1 },
    { key: 'laser_current_mA', caption: '激光器电流', englishCaption: 'Laser current', unit: 'mA', decimals: 1 },
  ],
  setPointMaxima: { laser: 180, probe: 150, pulse: 150, raman: 1100 },
  rate: 1,
  interval: 1,
  commands: true,
});

function readings(values) {
  return JSON.stringify({ time: '2026-12-16T03:04:05.678Z', sequence: 1, frames: 1, values });
}

function active(alarms) {
  return JSON.stringify({ time: '2026-12-16T03:04:05.678Z', alarms });
}

// A fleet with one module that has announced itself and sent a reading at t.
function onlineModule(fleet, name, t, site = 'plant1') {
  fleet.apply(`dvs/${site}/${name}/status`, 'online', t);
  fleet.apply(`dvs/${site}/${name}/meta`, META, t);
  fleet.apply(`dvs/${site}/${name}/readings`, readings({ grating_temperature_C: 25.1 }), t);
  return fleet.modules.get(`${site}/${name}`);
}

test('topics: only dvs/SITE/MODULE/... names a module', () => {
  const cases = [
    ['dvs/plant1/m07/status', { site: 'plant1', module: 'm07', kind: 'status' }],
    ['dvs/plant1/m07/alarms/active', { site: 'plant1', module: 'm07', kind: 'alarms/active' }],
    ['dvs/plant1/m07', null],
    ['dvs//m07/status', null],
    ['dvs/plant1//status', null],
    ['other/plant1/m07/status', null],
    [42, null],
  ];
  for (const [topic, want] of cases) assert.deepEqual(M.parseTopic(topic), want, String(topic));
});

test('a command, a reply and an unknown topic create no module', () => {
  const fleet = new M.Fleet();
  for (const t of ['dvs/s/.fleet-page/cmd/probe', 'dvs/s/m/reply/x', 'dvs/s/m/unknown'])
    assert.equal(fleet.apply(t, '{}', 0), null, t);
  assert.equal(fleet.modules.size, 0);
});

test('status: the time of a change is kept, a repeat keeps it, leaving online cuts the trend', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm1', 1000);
  assert.equal(m.statusSince, 1000);
  fleet.apply('dvs/plant1/m1/status', 'online', 5000);
  assert.equal(m.statusSince, 1000);
  fleet.apply('dvs/plant1/m1/status', 'offline', 6000);
  assert.equal(m.status, 'offline');
  assert.equal(m.statusSince, 6000);
  assert.ok(m.trend[m.trend.length - 1].gap);
});

test('malformed JSON marks that part unreadable, keeps the last good data, and heals', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm1', 1000);
  const bad = ['{"values": ', 'null', '[1,2]', '"text"', '{"values": 3}'];
  for (const payload of bad) {
    fleet.apply('dvs/plant1/m1/readings', payload, 2000);
    assert.ok(m.unreadable.readings, payload);
    assert.equal(m.readings.values.grating_temperature_C, 25.1, payload);
  }
  fleet.apply('dvs/plant1/m1/alarms/active', '<html>', 2000);
  assert.ok(m.unreadable['alarms/active']);
  fleet.apply('dvs/plant1/m1/readings', readings({ grating_temperature_C: 26 }), 3000);
  assert.equal(m.unreadable.readings, undefined);
  assert.equal(m.readings.values.grating_temperature_C, 26);
});

test('alarms/active: entries that are not alarms are left out', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm1', 0);
  fleet.apply('dvs/plant1/m1/alarms/active', active([{ alarm: 'x', severity: 'alarm' }, null, 7, { level: 'hi' }]), 0);
  assert.deepEqual(m.alarms.map((a) => a.alarm), ['x']);
});

test('stale: older than three of the bridge\'s intervals, or not online', () => {
  const cases = [
    // rate, interval, age ms, status, stale
    [1, 1, 2999, 'online', false],
    [1, 1, 3001, 'online', true],
    [5, 1, 14000, 'online', false],
    [5, 1, 15001, 'online', true],
    ['full', 2, 5999, 'online', false],
    ['full', 2, 6001, 'online', true],
    [1, 1, 0, 'module-lost', true],
  ];
  for (const [rate, interval, age, status, stale] of cases) {
    const fleet = new M.Fleet();
    fleet.apply('dvs/s/m/meta', JSON.stringify({ rate, interval, readings: [] }), 0);
    fleet.apply('dvs/s/m/status', status, 0);
    fleet.apply('dvs/s/m/readings', readings({}), 0);
    assert.equal(M.isStale(fleet.modules.get('s/m'), age), stale, JSON.stringify({ rate, interval, age, status }));
  }
  const fleet = new M.Fleet();
  fleet.apply('dvs/s/m/status', 'online', 0);
  assert.ok(M.isStale(fleet.modules.get('s/m'), 0), 'no readings yet is not live');
});

test('the list: alarms first, then lost modules, then warnings, then by name; filtered by name and site', () => {
  const fleet = new M.Fleet();
  onlineModule(fleet, 'delta', 0);
  onlineModule(fleet, 'alpha', 0);
  onlineModule(fleet, 'warn', 0);
  onlineModule(fleet, 'hot', 0);
  onlineModule(fleet, 'gone', 0);
  onlineModule(fleet, 'elsewhere', 0, 'plant2');
  fleet.apply('dvs/plant1/warn/alarms/active', active([{ alarm: 'a', severity: 'warning' }]), 0);
  fleet.apply('dvs/plant1/hot/alarms/active', active([{ alarm: 'a', severity: 'warning' }, { alarm: 'b', severity: 'alarm' }]), 0);
  fleet.apply('dvs/plant1/gone/status', 'offline', 0);
  assert.deepEqual(fleet.list('plant1').map((m) => m.name), ['hot', 'gone', 'warn', 'alpha', 'delta']);
  assert.deepEqual(fleet.list('plant1', 'L').map((m) => m.name), ['delta', 'alpha'].sort());
  assert.deepEqual(fleet.sites(), ['plant1', 'plant2']);
  assert.equal(M.worstAlarm(fleet.modules.get('plant1/hot')).alarm, 'b');
});

test('the site\'s alarm list: alarms before warnings, then the oldest raised first, across modules', () => {
  const fleet = new M.Fleet();
  onlineModule(fleet, 'm1', 0);
  onlineModule(fleet, 'm2', 0);
  fleet.apply('dvs/plant1/m1/alarms/active', active([
    { alarm: 'w', severity: 'warning', raised: '2026-12-16T03:00:00.000Z' },
    { alarm: 'late', severity: 'alarm', raised: '2026-12-16T03:05:00.000Z' },
  ]), 0);
  fleet.apply('dvs/plant1/m2/alarms/active', active([{ alarm: 'early', severity: 'alarm', raised: '2026-12-16T03:01:00.000Z' }]), 0);
  assert.deepEqual(fleet.alarmList('plant1').map((r) => r.module.name + ':' + r.alarm.alarm), ['m2:early', 'm1:late', 'm1:w']);
  fleet.apply('dvs/plant1/m1/alarms/active', active([]), 0);
  assert.deepEqual(fleet.alarmList('plant1').map((r) => r.alarm.alarm), ['early']);
});

test('unacknowledged states blink, others do not', () => {
  const cases = [
    ['active_unacknowledged', true],
    ['returned_unacknowledged', true],
    ['active_acknowledged', false],
    ['shelved', false],
    [undefined, false],
  ];
  for (const [state, blink] of cases) assert.equal(M.isUnacknowledged({ state }), blink, String(state));
});

test('commands are checked in the page against the bridge\'s announced maxima', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm07', 0);
  const cases = [
    ['set', { device: 'laser', mA: 120 }, { topic: 'dvs/plant1/m07/cmd/set', payload: { device: 'laser', mA: 120 } }],
    ['set', { device: 'laser', mA: 180 }, { topic: 'dvs/plant1/m07/cmd/set', payload: { device: 'laser', mA: 180 } }],
    ['set', { device: 'laser', mA: 181 }, { error: 'range', max: 180 }],
    ['set', { device: 'raman', mA: 1100 }, { topic: 'dvs/plant1/m07/cmd/set', payload: { device: 'raman', mA: 1100 } }],
    ['set', { device: 'laser', mA: -1 }, { error: 'range', max: 180 }],
    ['set', { device: 'laser', mA: 12.5 }, { error: 'range', max: 180 }],
    ['set', { device: 'laser', mA: NaN }, { error: 'range', max: 180 }],
    ['set', { device: 'heater', mA: 1 }, { error: 'device' }],
    ['pump', { device: 'raman', on: true }, { topic: 'dvs/plant1/m07/cmd/pump', payload: { device: 'raman', on: true } }],
    ['ack', { alarm: 'all' }, { topic: 'dvs/plant1/m07/cmd/ack', payload: { alarm: 'all' } }],
    ['ack', { alarm: '' }, { error: 'alarm' }],
    ['reset', { alarm: 'laser_temperature_C' }, { topic: 'dvs/plant1/m07/cmd/reset', payload: { alarm: 'laser_temperature_C' } }],
    ['shelve', { alarm: 'x', seconds: 8 * 3600 }, { topic: 'dvs/plant1/m07/cmd/shelve', payload: { alarm: 'x', seconds: 28800 } }],
    ['shelve', { alarm: 'x', seconds: 8 * 3600 + 1 }, { error: 'duration', max: 28800 }],
    ['shelve', { alarm: 'x', seconds: 0 }, { error: 'duration', max: 28800 }],
    ['reboot', {}, { error: 'kind' }],
  ];
  for (const [kind, args, want] of cases) assert.deepEqual(M.buildCommand(m, kind, args), want, kind + JSON.stringify(args));
  // Before meta arrives no maximum is known, and no set-point is sent.
  fleet.apply('dvs/plant1/new/status', 'online', 0);
  assert.equal(M.buildCommand(fleet.modules.get('plant1/new'), 'set', { device: 'laser', mA: 1 }).error, 'range');
});

test('a preset is named, never a path, as the bridge takes it', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm07', 0);
  const cases = [
    ['warm-up', true],
    ['start_up.2', true],
    ['a'.repeat(64), true],
    ['a'.repeat(65), false],
    ['预热', false],
    ['', false],
    ['../x', false],
    ['/etc/dvs/presets/x', false],
    ['..\\x', false],
    ['a..b', false],
    ['.hidden', false],
    ['a b', false],
    ['a\n', false],
    ['a\u0085b', false],
    [7, false],
    [undefined, false],
  ];
  for (const [name, ok] of cases) {
    assert.equal(M.isPresetName(name), ok, JSON.stringify(name));
    const built = M.buildCommand(m, 'apply', { preset: name });
    assert.deepEqual(built, ok ? { topic: 'dvs/plant1/m07/cmd/apply', payload: { preset: name } } : { error: 'preset' });
  }
  assert.deepEqual(M.buildCommand(m, 'stop'), { topic: 'dvs/plant1/m07/cmd/stop', payload: {} });
});

test('the presets offered are those every chosen module announced', () => {
  const fleet = new M.Fleet();
  const withPresets = (name, presets) => {
    const m = onlineModule(fleet, name, 0);
    fleet.apply(`dvs/plant1/${name}/meta`, JSON.stringify({ ...JSON.parse(META), presets }), 0);
    return m;
  };
  const a = withPresets('a', ['run', 'warm-up', '../bad', 'idle']);
  const b = withPresets('b', ['warm-up', 'run']);
  const c = onlineModule(fleet, 'c', 0); // a bridge that announces none
  assert.deepEqual(M.presetChoices([a]), ['idle', 'run', 'warm-up']);
  assert.deepEqual(M.presetChoices([a, b]), ['run', 'warm-up']);
  assert.deepEqual(M.presetChoices([a, c]), []);
  assert.deepEqual(M.presetChoices([]), []);
});

// A run over three modules: the answers each module's bridge gives, in
// order, and what the run made of them.
test('a preset on several modules: one after the other, ending at the first that does not apply it', () => {
  const applied = { result: 'applied' };
  const progress = { result: 'progress', step: 1, steps: 2 };
  const cases = [
    // name, per module the answers (or 'silent'/'stop'), the run's state, each module's state
    ['all apply', [[progress, applied], [applied], [progress, progress, applied]], 'applied', ['applied', 'applied', 'applied']],
    ['the second fails', [[applied], [progress, { result: 'failed', reason: 'read back 100' }]], 'failed', ['applied', 'failed', 'skipped']],
    ['the first is refused', [[{ result: 'refused', reason: 'no preset "x"' }]], 'failed', ['failed', 'skipped', 'skipped']],
    ['expired counts as failed', [[applied], [{ result: 'expired' }]], 'failed', ['applied', 'failed', 'skipped']],
    ['a garbled answer counts as failed', [[{}]], 'failed', ['failed', 'skipped', 'skipped']],
    ['stopped by someone else', [[{ result: 'stopped', reason: 'cmd/stop from li' }]], 'stopped', ['stopped', 'skipped', 'skipped']],
    ['no answer', [[applied], ['silent']], 'failed', ['applied', 'failed', 'skipped']],
    ['the operator stops the second', [[applied], [progress, 'stop', { result: 'stopped' }]], 'stopped', ['applied', 'stopped', 'skipped']],
    ['a stop that comes too late', [[applied], ['stop', applied]], 'stopped', ['applied', 'applied', 'skipped']],
  ];
  for (const [name, script, state, states] of cases) {
    const fleet = new M.Fleet();
    const modules = ['m1', 'm2', 'm3'].map((n) => onlineModule(fleet, n, 0));
    const run = new M.PresetRun(modules, 'warm-up');
    const asked = [];
    let m = run.next();
    for (const answers of script) {
      assert.ok(m, name);
      asked.push(m.name);
      assert.equal(run.next(), null, `${name}: nothing new while ${m.name} works`);
      for (const a of answers) {
        if (a === 'silent') run.fail('no answer');
        else if (a === 'stop') assert.equal(run.stop(), m, `${name}: the stop goes to the module at work`);
        else {
          const done = run.answer(a);
          assert.equal(done, a.result !== 'progress', `${name}: ${JSON.stringify(a)}`);
        }
      }
      m = run.next();
    }
    assert.equal(m, null, `${name}: no module after the end`);
    assert.equal(run.state, state, name);
    assert.deepEqual(run.entries.map((e) => e.state), states, name);
    assert.deepEqual(asked, ['m1', 'm2', 'm3'].slice(0, script.length), name);
    // Answers after the end change nothing.
    assert.equal(run.answer(applied), false, name);
    assert.equal(run.stop(), null, name);
    assert.equal(run.state, state, name);
  }
});

test('a run keeps the last progress of the module at work and the reason of its end', () => {
  const fleet = new M.Fleet();
  const run = new M.PresetRun([onlineModule(fleet, 'm1', 0)], 'warm-up');
  run.next();
  run.answer({ result: 'progress', step: 1, steps: 3, text: 'set laser 80' });
  run.answer({ result: 'progress', step: 2, steps: 3, text: 'wait' });
  assert.equal(run.current().progress.step, 2);
  run.answer({ result: 'failed', reason: 'the laser set-point reads 60 after writing 80' });
  assert.equal(run.current().reason, 'the laser set-point reads 60 after writing 80');
});

test('a run is shown as a line of text per module, in either language', () => {
  const fleet = new M.Fleet();
  const modules = ['m1', '<img src=x>', 'm3'].map((n) => onlineModule(fleet, n, 0));
  const run = new M.PresetRun(modules, 'warm-up');
  run.next();
  run.answer({ result: 'applied' });
  run.next();
  const t = (lang) => (key, args) => T.text(lang, key, args);
  const cases = [
    // the progress of the module at work, its line in English, in Chinese
    [{ result: 'progress', step: 2, steps: 4, action: 'set laser to 120 mA at 20 mA/s', mA: 80, target: 120 },
      '<img src=x>: running · step 2 of 4 · set laser to 120 mA at 20 mA/s · 80 mA',
      '<img src=x>: 进行中 · 第 2/4 步 · set laser to 120 mA at 20 mA/s · 80 mA'],
    [{ result: 'progress', step: 3, steps: 4, action: 'wait until laser_current_mA is within 115..125', value: 117.456, elapsed: 2.25 },
      '<img src=x>: running · step 3 of 4 · wait until laser_current_mA is within 115..125 · 117.46 · 2.3 s', null],
    [{ result: 'progress', step: 1, steps: 4, action: 'pump laser on', on: true },
      '<img src=x>: running · step 1 of 4 · pump laser on', null],
    // what the page cannot read is left out, never shown as "undefined"
    [{ result: 'progress', step: 'x', action: 7, mA: '80' }, '<img src=x>: running', '<img src=x>: 进行中'],
  ];
  for (const [progress, en, zh] of cases) {
    run.answer(progress);
    const lines = M.runLines(run, t('en'));
    assert.deepEqual(lines.map((l) => l.state), ['applied', 'running', 'waiting']);
    assert.equal(lines[0].text, 'm1: applied');
    assert.equal(lines[1].text, en);
    assert.equal(lines[2].text, 'm3: waiting');
    if (zh) assert.equal(M.runLines(run, t('zh'))[1].text, zh);
  }
  run.answer({ result: 'failed', reason: 'the laser set-point reads 60 after writing 80' });
  assert.deepEqual(M.runLines(run, t('en')).map((l) => l.text), [
    'm1: applied',
    '<img src=x>: failed · the laser set-point reads 60 after writing 80',
    'm3: not begun',
  ]);
});

test('the trend: gaps stay gaps, and only the last 10 minutes are kept', () => {
  const fleet = new M.Fleet();
  const m = onlineModule(fleet, 'm1', 0);
  const at = (t, v) => fleet.apply('dvs/plant1/m1/readings', readings({ grating_temperature_C: v }), t);
  at(1000, 1);
  at(2000, 2);
  at(9000, 3); // 7 s after the last: more than three intervals
  at(10000, 4);
  fleet.apply('dvs/plant1/m1/status', 'module-lost', 10500);
  fleet.apply('dvs/plant1/m1/status', 'online', 11000);
  at(11000, 5);
  at(11000, 'not a number');
  at(12000, 6);
  const runs = M.trendRuns(m, 'grating_temperature_C', 12000).map((r) => r.map((p) => p.v));
  assert.deepEqual(runs, [[25.1, 1, 2], [3, 4], [5], [6]]);

  for (let t = 13000; t <= 13000 + M.TREND_SPAN_MS; t += 1000) at(t, 7);
  const later = 13000 + M.TREND_SPAN_MS;
  assert.ok(m.trend.every((p) => p.t >= later - M.TREND_SPAN_MS));
  assert.equal(M.trendRuns(m, 'grating_temperature_C', later).length, 1);
});

test('values are shown with the table\'s decimals, and nothing for what is no number', () => {
  const cases = [
    [25.14, 1, '25.1'],
    [-40.016, 2, '-40.02'],
    [120, 0, '120'],
    [1.5, undefined, '1.50'],
    [null, 1, '—'],
    ['25', 1, '—'],
    [Infinity, 1, '—'],
  ];
  for (const [v, d, want] of cases) assert.equal(M.formatValue(v, d), want, `${v} ${d}`);
});

test('texts: both languages have the same keys and the same placeholders', () => {
  const zh = Object.keys(T.TEXTS.zh).sort();
  assert.deepEqual(Object.keys(T.TEXTS.en).sort(), zh);
  const names = (s) => (s.match(/\{\w+\}/g) || []).sort().join();
  for (const k of zh) assert.equal(names(T.TEXTS.en[k]), names(T.TEXTS.zh[k]), k);
  assert.equal(T.text('en', 'rangeError', { max: 180 }), 'the value must be a whole number from 0 to 180');
  assert.equal(T.text('xx', 'login'), T.TEXTS.zh.login, 'an unknown language falls back to Chinese');
});

test('the page never turns received text into markup', () => {
  const sources = ['app.js', 'view.js', 'model.js', 'texts.js'].map((f) => [f, fs.readFileSync(path.join(page, f), 'utf8')]);
  for (const [file, text] of sources) {
    for (const sink of ['innerHTML', 'outerHTML', 'insertAdjacentHTML', 'document.write', 'eval(', 'new Function'])
      assert.ok(!text.includes(sink), `${file} uses ${sink}`);
  }
});
