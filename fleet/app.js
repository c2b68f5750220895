// The fleet page: logs in to the broker that serves it, follows every module
// under dvs/+/+/, and sends commands as MQTT 5 requests through the broker,
// whose ACL decides what this login may do. Nothing is kept beyond the
// browser's session.
(function (root) {
  'use strict';
  var M = root.DvsFleetModel;
  var doc = root.document;
  var params = new URLSearchParams(root.location.search);
  var lang = params.get('lang') || root.sessionStorage.getItem('dvs-fleet-lang') || 'zh';
  var fleet = new M.Fleet();
  var view = new root.DvsFleetView(doc, lang);
  var client = null;
  var user = '';
  var canCommand = false;
  var pending = new Map(); // correlation id -> {module, what, timer}
  var run = null; // the preset being applied to one module after the other (M.PresetRun)
  var runRequest = null; // {id, timer} of the cmd/apply under way
  var runs = 0; // runs begun in this page, for its tests to tell one from the next
  var replyTag = 'page-' + Math.random().toString(16).slice(2, 10);
  var dirty = true;
  var selectedSite = params.get('site') || '';

  function $(id) {
    return doc.getElementById(id);
  }

  function setTexts() {
    doc.documentElement.lang = lang === 'en' ? 'en' : 'zh-CN';
    doc.querySelectorAll('[data-text]').forEach(function (e) {
      e.textContent = view.t(e.dataset.text);
    });
    doc.querySelectorAll('[data-placeholder]').forEach(function (e) {
      e.placeholder = view.t(e.dataset.placeholder);
    });
    doc.title = view.t('title');
  }

  function setConnection(key, extra) {
    var c = $('connection');
    c.textContent = view.t(key) + (extra || '');
    c.dataset.state = key;
  }

  function defaultBroker() {
    if (root.location.protocol === 'https:') return 'wss://' + root.location.host + '/mqtt';
    if (root.location.protocol === 'http:') return 'ws://' + root.location.host + '/mqtt';
    return '';
  }

  function login(ev) {
    ev.preventDefault();
    user = $('user').value;
    var password = $('password').value;
    var url = $('broker').value || defaultBroker();
    $('password').value = '';
    if (client) client.end(true);
    setConnection('connecting');
    client = root.mqtt.connect(url, {
      protocolVersion: 5,
      username: user,
      password: password,
      clientId: 'dvs-fleet-' + replyTag,
      clean: true,
      reconnectPeriod: 2000,
      connectTimeout: 10000,
      resubscribe: true,
    });
    client.on('connect', function () {
      $('login').hidden = true;
      $('main').hidden = false;
      setConnection('connected');
      // QoS 0 towards the page: a lost connection brings the retained state
      // again, and an acknowledgement per readings message would cost the
      // browser more than the message itself.
      client.subscribe(['dvs/+/+/+', 'dvs/+/+/alarms/active', 'dvs/+/+/reply/' + replyTag], { qos: 0 });
      probeRights();
    });
    client.on('reconnect', function () {
      setConnection('reconnecting');
    });
    client.on('offline', function () {
      setConnection('reconnecting');
    });
    client.on('error', function (err) {
      // A refused login does not get better by trying again.
      if (err && (err.code === 4 || err.code === 5 || err.code === 134 || err.code === 135)) {
        client.end(true);
        client = null;
        $('login').hidden = false;
        $('main').hidden = true;
      }
      setConnection('refused', err && err.message ? err.message : String(err));
    });
    client.on('message', onMessage);
  }

  function onMessage(topic, payload, packet) {
    var where = M.parseTopic(topic);
    if (where && where.kind.indexOf('reply/') === 0) return onReply(payload, packet);
    var text;
    try {
      text = new TextDecoder('utf-8', { fatal: false }).decode(payload);
    } catch (e) {
      text = '';
    }
    if (fleet.apply(topic, text, Date.now())) dirty = true;
  }

  // A command probe on a topic no bridge reads: the broker acknowledges it
  // only when this login may write commands, so a viewer gets no controls.
  function probeRights() {
    var site = selectedSite || fleet.sites()[0] || 'site';
    client.publish('dvs/' + site + '/.fleet-page/cmd/probe', '', { qos: 1, properties: { messageExpiryInterval: 1 } }, function (err) {
      canCommand = !err;
      dirty = true;
    });
  }

  function correlationId() {
    var bytes = new Uint8Array(8);
    root.crypto.getRandomValues(bytes);
    return Array.from(bytes, function (b) {
      return b.toString(16).padStart(2, '0');
    }).join('');
  }

  function sendCommand(m, built) {
    if (!client) return;
    var id = correlationId();
    var what = built.topic.split('/cmd/')[1] + ' ' + JSON.stringify(built.payload);
    var entry = { module: m, what: what };
    entry.timer = root.setTimeout(function () {
      pending.delete(id);
      view.showResult(m, what, view.t('noAnswer'), true);
    }, 15000);
    pending.set(id, entry);
    publishCommand(m, built, id, function (err) {
      if (!err) return;
      root.clearTimeout(entry.timer);
      pending.delete(id);
      view.showResult(m, what, err.code === 135 ? view.t('notAllowed') : err.message, true);
    });
  }

  // A command to a module's bridge, answered on this page's reply topic
  // under `id`; the broker drops it when it could not deliver it in 10 s.
  function publishCommand(m, built, id, done) {
    client.publish(built.topic, JSON.stringify(built.payload), {
      qos: 1,
      properties: {
        responseTopic: 'dvs/' + m.site + '/' + m.name + '/reply/' + replyTag,
        correlationData: new TextEncoder().encode(id),
        userProperties: { user: user },
        messageExpiryInterval: 10,
      },
    }, done);
  }

  // A preset is asked of the run's next module once the one before has
  // applied it; the first that does not ends the run.
  function applyPreset(modules, name) {
    if (!client) return;
    var box = modules[0] || { name: '' };
    if (run && run.state === 'running') return view.showResult(box, view.t('applyPreset'), view.t('runBusy'), true);
    if (!modules.length) return view.showResult(box, view.t('applyPreset'), view.t('noneSelected'), true);
    if (!M.isPresetName(name)) return view.showResult(box, view.t('applyPreset'), view.t('presetError'), true);
    var names = modules.map(function (m) {
      return m.name;
    }).join(', ');
    if (!root.confirm(view.t('confirmApply', { preset: name, modules: names }))) return;
    run = new M.PresetRun(modules, name);
    runs++;
    advanceRun();
  }

  function advanceRun() {
    var m = run.next();
    dirty = true;
    if (!m) {
      runRequest = null;
      return;
    }
    var built = M.buildCommand(m, 'apply', { preset: run.name });
    var id = correlationId();
    runRequest = { id: id, module: m };
    // The bridge answers at once with the first step (or a refusal); after
    // that a step may wait for long, and the module's status tells whether
    // its bridge is still there.
    runRequest.timer = root.setTimeout(function () {
      failRun(view.t('noAnswer'));
    }, 15000);
    publishCommand(m, built, id, function (err) {
      if (err) failRun(err.code === 135 ? view.t('notAllowed') : err.message);
    });
  }

  function failRun(reason) {
    if (!runRequest) return;
    root.clearTimeout(runRequest.timer);
    var m = runRequest.module;
    run.fail(reason);
    view.showResult(m, 'apply ' + run.name, reason, true);
    advanceRun();
  }

  function onRunReply(answer) {
    root.clearTimeout(runRequest.timer);
    var m = runRequest.module;
    if (!run.answer(answer)) {
      dirty = true;
      return;
    }
    var result = typeof answer.result === 'string' ? answer.result : 'failed';
    view.showResult(m, 'apply ' + run.name, view.t('result_' + result) + (answer.reason ? ': ' + answer.reason : ''),
      result !== 'applied');
    advanceRun();
  }

  function stopRun() {
    if (!run) return;
    var m = run.stop();
    dirty = true;
    if (m) sendCommand(m, M.buildCommand(m, 'stop'));
  }

  // A module whose bridge went away cannot finish its step (a lost module
  // is the bridge's to report: it ends the run and says so).
  function watchRun() {
    if (runRequest && runRequest.module.status === 'offline') failRun(view.t('notOnline'));
  }

  function onReply(payload, packet) {
    var props = packet.properties || {};
    var id = props.correlationData ? new TextDecoder().decode(props.correlationData) : '';
    if (runRequest && id === runRequest.id) return onRunReply(M.parseObject(new TextDecoder().decode(payload)) || {});
    var entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    root.clearTimeout(entry.timer);
    var answer = M.parseObject(new TextDecoder().decode(payload)) || {};
    var result = typeof answer.result === 'string' ? answer.result : 'failed';
    var text = view.t('result_' + result) + (answer.reason ? ': ' + answer.reason : '');
    view.showResult(entry.module, entry.what, text, result !== 'applied');
  }

  function render() {
    var now = Date.now();
    var sites = fleet.sites();
    var select = $('site');
    if (select.options.length !== sites.length || Array.from(select.options).some(function (o, i) {
      return o.value !== sites[i];
    })) {
      select.replaceChildren.apply(select, sites.map(function (s) {
        var o = doc.createElement('option');
        o.value = s;
        o.textContent = s;
        return o;
      }));
    }
    if (!selectedSite || sites.indexOf(selectedSite) < 0) selectedSite = sites[0] || '';
    select.value = selectedSite;
    $('site-box').hidden = sites.length < 2;
    var modules = fleet.list(selectedSite, $('filter').value);
    view.renderModules($('modules'), modules, now);
    view.renderAlarms($('alarms'), fleet.alarmList(selectedSite), canCommand);
    var sel = view.selected ? fleet.modules.get(view.selected) : null;
    view.renderDetail($('detail'), sel, now);
    var picked = modules.filter(function (m) {
      return view.picked.has(m.site + '/' + m.name);
    });
    view.fillChoices($('preset-names'), M.presetChoices(picked.length ? picked : modules));
    view.renderRun($('preset-progress'), run);
    $('preset-progress').dataset.run = String(runs);
    $('preset-stop').disabled = !run || run.state !== 'running';
    doc.body.dataset.rights = canCommand ? 'operator' : 'viewer';
    dirty = false;
    measureLag(now);
  }

  // How late each readings message reached the screen after the bridge
  // stamped it (same host clock only): read by the page's benchmark.
  var shownAt = new Map();
  var lags = [];
  function measureLag(now) {
    fleet.modules.forEach(function (m, key) {
      if (!m.readings || shownAt.get(key) === m.readingsAt) return;
      shownAt.set(key, m.readingsAt);
      var stamped = Date.parse(m.readings.time);
      if (!isNaN(stamped) && lags.length < 100000) lags.push(now - stamped);
    });
  }

  view.onCommand = sendCommand;
  view.onApplyPreset = applyPreset;
  view.onSelect = function () {
    dirty = true;
  };

  doc.addEventListener('DOMContentLoaded', function () {
    setTexts();
    $('broker').value = defaultBroker();
    $('login-form').addEventListener('submit', login);
    $('preset-apply').addEventListener('click', function () {
      var modules = fleet.list(selectedSite).filter(function (m) {
        return view.picked.has(m.site + '/' + m.name);
      });
      applyPreset(modules, $('preset-name').value.trim());
    });
    $('preset-stop').addEventListener('click', stopRun);
    $('filter').addEventListener('input', function () {
      dirty = true;
    });
    $('site').addEventListener('change', function () {
      selectedSite = $('site').value;
      if (client && client.connected) probeRights();
      dirty = true;
    });
    $('language').addEventListener('click', function () {
      lang = lang === 'en' ? 'zh' : 'en';
      view.lang = lang;
      root.sessionStorage.setItem('dvs-fleet-lang', lang);
      setTexts();
      view.reset();
      $('alarms').replaceChildren();
      dirty = true;
    });
    $('logout').addEventListener('click', function () {
      if (client) client.end(true);
      client = null;
      if (runRequest) root.clearTimeout(runRequest.timer);
      run = null;
      runRequest = null;
      fleet = new M.Fleet();
      view.reset();
      $('main').hidden = true;
      $('login').hidden = false;
    });
    // New messages are drawn at most four times a second; ages and staleness once a second.
    root.setInterval(function () {
      if (dirty) render();
    }, 250);
    root.setInterval(function () {
      dirty = true;
      watchRun();
    }, 1000);
  });

  root.DvsFleetApp = {
    fleet: function () {
      return fleet;
    },
    takeLags: function () {
      var out = lags;
      lags = [];
      return out;
    },
  };
})(self);
