// Draws the fleet model into the page. Every text that came over MQTT goes in
// through textContent or an attribute's value, never as markup. Elements are
// kept per module and per alarm and updated in place, so that a value being
// typed, the focus and a pointer on a button survive the next message.
(function (root) {
  'use strict';
  var M = root.DvsFleetModel;
  var T = root.DvsFleetTexts;

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  function setText(e, text) {
    var s = String(text);
    if (e.textContent !== s) e.textContent = s;
  }

  function setFlag(e, name, on) {
    if (e.classList.contains(name) !== !!on) e.classList.toggle(name, !!on);
  }

  function setData(e, name, value) {
    if (value === undefined || value === null || value === '') delete e.dataset[name];
    else if (e.dataset[name] !== String(value)) e.dataset[name] = String(value);
  }

  // Makes container's children the items' elements, in order: an item's
  // element is made once (create) and refreshed on every call (update).
  function sync(container, cache, items, keyOf, create, update) {
    var seen = new Set();
    var before = container.firstElementChild;
    items.forEach(function (item) {
      var key = keyOf(item);
      seen.add(key);
      var e = cache.get(key);
      if (!e) {
        e = create(item);
        cache.set(key, e);
      }
      update(e, item);
      if (e !== before) container.insertBefore(e, before);
      else before = before.nextElementSibling;
    });
    cache.forEach(function (e, key) {
      if (!seen.has(key)) {
        e.remove();
        cache.delete(key);
      }
    });
  }

  function View(doc, lang) {
    this.doc = doc;
    this.lang = lang || 'zh';
    this.onCommand = null; // (module, built command) => void
    this.onSelect = null;
    this.onApplyPreset = null; // (modules, preset name) => void
    this.selected = null; // "site/module" shown in detail
    this.picked = new Set(); // "site/module" of the modules ticked for a preset
    this.tiles = new Map();
    this.alarmRows = new Map();
    this.detailKey = null;
  }

  View.prototype.t = function (key, args) {
    return T.text(this.lang, key, args);
  };

  // After a change of language or of rights everything is made again.
  View.prototype.reset = function () {
    this.tiles.forEach(function (e) {
      e.remove();
    });
    this.tiles.clear();
    this.alarmRows.forEach(function (e) {
      e.remove();
    });
    this.alarmRows.clear();
    this.detailKey = null;
  };

  View.prototype.statusText = function (status) {
    return this.t('status_' + (status || 'unknown'));
  };

  View.prototype.caption = function (reading) {
    return this.lang === 'en' && reading.englishCaption ? reading.englishCaption : reading.caption || reading.key;
  };

  View.prototype.button = function (key, cls, handler) {
    var b = el('button', cls, this.t(key));
    b.type = 'button';
    b.addEventListener('click', function (ev) {
      ev.stopPropagation();
      handler();
    });
    return b;
  };

  // The few readings a tile shows, the first of the module's own table.
  var TILE_READINGS = 4;

  View.prototype.renderModules = function (container, modules, now) {
    var self = this;
    sync(container, this.tiles, modules, function (m) {
      return m.site + '/' + m.name;
    }, function (m) {
      var tile = el('div', 'tile');
      tile.dataset.module = m.name;
      var head = el('div', 'tile-head');
      var key = m.site + '/' + m.name;
      var pick = el('input', 'pick actions');
      pick.type = 'checkbox';
      pick.title = self.t('pick');
      pick.checked = self.picked.has(key);
      pick.addEventListener('click', function (ev) {
        ev.stopPropagation();
      });
      pick.addEventListener('change', function () {
        if (pick.checked) self.picked.add(key);
        else self.picked.delete(key);
        if (self.onSelect) self.onSelect(m);
      });
      head.appendChild(pick);
      head.appendChild(el('span', 'name', m.name));
      var parts = { status: el('span', 'status') };
      head.appendChild(parts.status);
      tile.appendChild(head);
      ['since', 'worst', 'tile-readings', 'age', 'tile-setpoints', 'unreadable'].forEach(function (c) {
        parts[c] = el('div', c);
        tile.appendChild(parts[c]);
      });
      tile.parts = parts;
      tile.addEventListener('click', function () {
        self.selected = m.site + '/' + m.name;
        if (self.onSelect) self.onSelect(m);
      });
      return tile;
    }, function (tile, m) {
      // Only a new message, a change of staleness or the next second of age changes a tile.
      var stale = M.isStale(m, now);
      // A live module's age reads "≤ 1 s" whatever the millisecond, so that
      // its tile is painted once per message and not again on every tick.
      var age = m.readingsAt === null ? -1 : Math.max(1, Math.round((now - m.readingsAt) / 1000));
      var sig = m.version + '|' + stale + '|' + age;
      if (tile.sig === sig) return;
      tile.sig = sig;
      var parts = tile.parts;
      var worst = M.worstAlarm(m);
      setData(tile, 'status', m.status || 'unknown');
      setData(tile, 'severity', worst ? worst.severity : '');
      setFlag(tile, 'stale', stale);
      var st = parts.status;
      st.className = 'status status-' + (m.status || 'unknown');
      setText(st, self.statusText(m.status));
      if (tile.since !== m.statusSince) {
        tile.since = m.statusSince;
        setText(parts.since, m.statusSince === null ? '' : self.t('since') + ' ' + new Date(m.statusSince).toLocaleTimeString());
      }
      var w = parts.worst;
      setText(w, worst ? self.alarmCaption(m, worst.alarm) + ' ' + (worst.level || '') + ' ' + M.formatValue(worst.value, 2) : '');
      setData(w, 'severity', worst ? worst.severity : '');
      setFlag(w, 'blink', worst && M.isUnacknowledged(worst));
      var list = parts['tile-readings'];
      var table = M.readingTable(m);
      var shown = table && m.readings ? table.slice(0, TILE_READINGS) : [];
      while (list.childElementCount > shown.length) list.lastElementChild.remove();
      shown.forEach(function (r, i) {
        var row = list.children[i];
        if (!row) {
          row = el('div', 'reading');
          row.appendChild(el('span', 'caption'));
          row.appendChild(el('span', 'value'));
          list.appendChild(row);
        }
        setText(row.firstChild, self.caption(r));
        setText(row.lastChild, M.formatValue(m.readings.values[r.key], r.decimals) + ' ' + (r.unit || ''));
      });
      setText(parts.age, age < 0 ? '' : self.t('age') + ' ' + (age <= 1 ? '≤ 1' : age) + ' ' + self.t('seconds'));
      setText(parts['tile-setpoints'], m.setpoints ? M.DEVICES.map(function (d) {
        return self.t('device_' + d) + ' ' + M.formatValue(m.setpoints[d], 0);
      }).join(' · ') : '');
      var bad = Object.keys(m.unreadable);
      setText(parts.unreadable, bad.length ? self.t('unreadable') + ': ' + bad.join(', ') : '');
    });
  };

  View.prototype.renderAlarms = function (container, rows, canCommand) {
    var self = this;
    var table = container.querySelector('table.alarm-table');
    var empty = container.querySelector('.empty');
    if (!table) {
      table = el('table', 'alarm-table');
      var head = el('tr', 'head');
      ['module', 'alarm', 'level', 'state', 'raised', 'limit', 'value', 'actions'].forEach(function (k) {
        head.appendChild(el('th', k === 'actions' ? 'actions' : null, self.t(k)));
      });
      var thead = el('thead');
      thead.appendChild(head);
      table.appendChild(thead);
      table.appendChild(el('tbody'));
      empty = el('div', 'empty', this.t('noAlarms'));
      container.replaceChildren(empty, table);
    }
    empty.hidden = rows.length > 0;
    table.hidden = rows.length === 0;
    var firstOfModule = {};
    rows.forEach(function (row) {
      var key = row.module.site + '/' + row.module.name;
      if (!(key in firstOfModule)) firstOfModule[key] = row.alarm.alarm;
    });
    sync(table.tBodies[0], this.alarmRows, rows, function (row) {
      return row.module.site + '/' + row.module.name + '/' + row.alarm.alarm;
    }, function (row) {
      var m = row.module;
      var name = row.alarm.alarm;
      var tr = el('tr');
      tr.dataset.module = m.name;
      tr.dataset.alarm = name;
      tr.appendChild(el('td', 'module', m.name));
      tr.appendChild(el('td', 'alarm', self.alarmCaption(m, name)));
      ['level', 'state', 'raised', 'limit', 'value'].forEach(function (c) {
        tr.appendChild(el('td', c));
      });
      var td = el('td', 'actions');
      td.appendChild(self.button('ack', 'ack', function () {
        self.command(m, 'ack', { alarm: name }, 'confirmAck');
      }));
      var all = self.button('ackAll', 'ack-all', function () {
        self.command(m, 'ack', { alarm: 'all' }, 'confirmAck');
      });
      td.appendChild(all);
      var hours = el('select', 'shelve-hours');
      [1, 2, 4, 8].forEach(function (h) {
        var o = el('option', null, h + ' ' + self.t('hours'));
        o.value = String(h);
        hours.appendChild(o);
      });
      td.appendChild(hours);
      td.appendChild(self.button('shelve', 'shelve', function () {
        var h = Number(hours.value);
        self.command(m, 'shelve', { alarm: name, seconds: h * 3600, hours: h }, 'confirmShelve');
      }));
      td.appendChild(self.button('reset', 'reset', function () {
        self.command(m, 'reset', { alarm: name }, 'confirmReset');
      }));
      tr.appendChild(td);
      return tr;
    }, function (tr, row) {
      var a = row.alarm;
      tr.className = 'severity-' + (a.severity || '');
      setFlag(tr, 'blink', M.isUnacknowledged(a));
      setText(tr.querySelector('.level'), a.level || '');
      setText(tr.querySelector('.state'), a.state || '');
      setText(tr.querySelector('.raised'), a.raised ? new Date(a.raised).toLocaleString() : '');
      setText(tr.querySelector('.limit'), M.formatValue(a.limit, 2));
      setText(tr.querySelector('.value'), M.formatValue(a.value, 2));
      var key = row.module.site + '/' + row.module.name;
      tr.querySelector('.ack-all').hidden = firstOfModule[key] !== a.alarm;
      tr.querySelector('.reset').hidden = !(a.latched === true || a.state === 'latched');
    });
  };

  // An alarm is named by its reading's caption, as the panel names it.
  View.prototype.alarmCaption = function (m, key) {
    var r = (M.readingTable(m) || []).filter(function (x) {
      return x.key === key;
    })[0];
    return r ? this.caption(r) : key;
  };

  // Checks in the page, asks the operator, then hands the command on.
  View.prototype.command = function (m, kind, args, confirmKey) {
    var built = M.buildCommand(m, kind, args);
    if (built.error) {
      this.showResult(m, kind, built.error === 'duration' ? this.t('durationError') : this.t('rangeError', { max: built.max }), true);
      return;
    }
    var words = {
      module: m.name,
      device: args.device ? this.t('device_' + args.device) : '',
      mA: args.mA,
      action: args.on ? this.t('on') : this.t('off'),
      alarm: args.alarm,
      hours: args.hours,
    };
    if (!root.confirm(this.t(confirmKey, words))) return;
    if (this.onCommand) this.onCommand(m, built);
  };

  View.prototype.showResult = function (m, what, text, bad) {
    var box = this.doc.getElementById('results');
    if (!box) return;
    var line = el('div', bad ? 'result bad' : 'result', m.name + ': ' + what + ': ' + text);
    box.prepend(line);
    while (box.childElementCount > 20) box.lastElementChild.remove();
  };

  View.prototype.buildDetail = function (container, m) {
    var self = this;
    var head = el('div', 'detail-head');
    head.appendChild(el('h2', null, m.name));
    head.appendChild(el('span', 'status'));
    head.appendChild(this.button('close', 'close', function () {
      self.selected = null;
      if (self.onSelect) self.onSelect(null);
    }));
    var grid = el('table', 'readings');
    var hr = el('tr');
    ['readings', 'value', 'min', 'max'].forEach(function (k) {
      hr.appendChild(el('th', null, self.t(k)));
    });
    grid.appendChild(hr);
    var sp = el('div', 'setpoints');
    sp.appendChild(el('h3', null, this.t('setpoints')));
    M.DEVICES.forEach(function (d) {
      var row = el('div', 'setpoint');
      row.dataset.device = d;
      row.appendChild(el('span', 'caption', self.t('device_' + d)));
      row.appendChild(el('span', 'value'));
      var input = el('input', 'actions');
      input.type = 'number';
      input.min = '0';
      input.step = '1';
      row.appendChild(input);
      row.appendChild(self.button('set', 'set actions', function () {
        self.command(m, 'set', { device: d, mA: input.value === '' ? NaN : Number(input.value) }, 'confirmSet');
      }));
      row.appendChild(self.button('on', 'pump-on actions', function () {
        self.command(m, 'pump', { device: d, on: true }, 'confirmPump');
      }));
      row.appendChild(self.button('off', 'pump-off actions', function () {
        self.command(m, 'pump', { device: d, on: false }, 'confirmPump');
      }));
      sp.appendChild(row);
    });
    var pr = el('div', 'preset-row actions');
    pr.appendChild(el('span', 'caption', this.t('presets')));
    var choices = el('datalist');
    choices.id = 'preset-names-detail';
    var name = el('input', 'preset-input');
    name.type = 'text';
    name.autocomplete = 'off';
    name.placeholder = this.t('presetName');
    name.setAttribute('list', choices.id);
    pr.appendChild(name);
    pr.appendChild(choices);
    pr.appendChild(this.button('applyPreset', 'apply-preset', function () {
      if (self.onApplyPreset) self.onApplyPreset([m], name.value.trim());
    }));
    sp.appendChild(pr);
    container.replaceChildren(head, grid, el('div', 'trend'), sp);
  };

  View.prototype.renderDetail = function (container, m, now) {
    var self = this;
    if (!m) {
      if (this.detailKey !== null) container.replaceChildren();
      this.detailKey = null;
      container.hidden = true;
      return;
    }
    container.hidden = false;
    var key = m.site + '/' + m.name;
    if (this.detailKey !== key) {
      this.buildDetail(container, m);
      this.detailKey = key;
    }
    var st = container.querySelector('.detail-head .status');
    st.className = 'status status-' + (m.status || 'unknown');
    setText(st, this.statusText(m.status));

    var table = M.readingTable(m) || [];
    var grid = container.querySelector('table.readings');
    setFlag(grid, 'stale', M.isStale(m, now));
    var values = (m.readings && m.readings.values) || {};
    var mins = (m.readings && m.readings.min) || {};
    var maxs = (m.readings && m.readings.max) || {};
    while (grid.rows.length - 1 > table.length) grid.deleteRow(-1);
    table.forEach(function (r, i) {
      var tr = grid.rows[i + 1];
      if (!tr) {
        tr = el('tr');
        ['caption', 'value', 'min', 'max'].forEach(function (c) {
          tr.appendChild(el('td', c));
        });
        tr.addEventListener('click', function () {
          self.trendKey = tr.dataset.reading;
          if (self.onSelect) self.onSelect(m);
        });
        grid.appendChild(tr);
      }
      tr.dataset.reading = r.key;
      setText(tr.cells[0], self.caption(r));
      setText(tr.cells[1], M.formatValue(values[r.key], r.decimals) + ' ' + (r.unit || ''));
      setText(tr.cells[2], M.formatValue(mins[r.key], r.decimals));
      setText(tr.cells[3], M.formatValue(maxs[r.key], r.decimals));
    });
    M.DEVICES.forEach(function (d) {
      var row = container.querySelector('.setpoint[data-device="' + d + '"]');
      setText(row.querySelector('.value'), m.setpoints ? M.formatValue(m.setpoints[d], 0) + ' mA' : '—');
      var max = m.meta && m.meta.setPointMaxima ? m.meta.setPointMaxima[d] : undefined;
      var input = row.querySelector('input');
      if (max !== undefined && input.max !== String(max)) input.max = String(max);
    });
    this.fillChoices(container.querySelector('#preset-names-detail'), M.presetChoices([m]));
    var chosen = table.filter(function (r) {
      return r.key === self.trendKey;
    })[0] || table[0];
    if (chosen) this.renderTrend(container.querySelector('.trend'), m, now, chosen);
  };

  // The names offered in a datalist, replaced only when they change.
  View.prototype.fillChoices = function (list, names) {
    if (!list) return;
    var now = Array.from(list.options, function (o) {
      return o.value;
    });
    if (now.join('\n') === names.join('\n')) return;
    list.replaceChildren.apply(list, names.map(function (n) {
      var o = el('option');
      o.value = n;
      return o;
    }));
  };

  // A preset's run over its modules, a line each: where it stands, the
  // step under way, and why it ended.
  View.prototype.renderRun = function (box, run) {
    var self = this;
    if (!run) {
      if (box.childElementCount) box.replaceChildren();
      return;
    }
    setData(box, 'state', run.state);
    var lines = M.runLines(run, function (key, args) {
      return self.t(key, args);
    });
    while (box.childElementCount > lines.length) box.lastElementChild.remove();
    lines.forEach(function (line, i) {
      var row = box.children[i];
      if (!row) {
        row = el('div', 'run-line');
        box.appendChild(row);
      }
      setText(row, line.text);
      setData(row, 'state', line.state);
    });
  };

  // A line per run of readings; a gap (module silent, messages missing) stays a gap.
  View.prototype.renderTrend = function (box, m, now, reading) {
    var NS = 'http://www.w3.org/2000/svg';
    var W = 600;
    var H = 160;
    var svg = this.doc.createElementNS(NS, 'svg');
    svg.setAttribute('viewBox', '0 0 ' + W + ' ' + H);
    svg.setAttribute('class', 'trend-plot');
    var runs = M.trendRuns(m, reading.key, now);
    var lo = Infinity;
    var hi = -Infinity;
    runs.forEach(function (run) {
      run.forEach(function (p) {
        lo = Math.min(lo, p.v);
        hi = Math.max(hi, p.v);
      });
    });
    var span = hi > lo ? hi - lo : 2;
    var base = hi > lo ? lo : lo - 1;
    var t0 = now - M.TREND_SPAN_MS;
    runs.forEach(function (run) {
      var pts = run.map(function (p) {
        var x = ((p.t - t0) / M.TREND_SPAN_MS) * W;
        var y = H - ((p.v - base) / span) * (H - 10) - 5;
        return [x.toFixed(1), y.toFixed(1)];
      });
      var shape;
      if (run.length > 1) {
        shape = this.doc.createElementNS(NS, 'polyline');
        shape.setAttribute('points', pts.map(function (p) {
          return p.join(',');
        }).join(' '));
      } else {
        shape = this.doc.createElementNS(NS, 'circle');
        shape.setAttribute('cx', pts[0][0]);
        shape.setAttribute('cy', pts[0][1]);
        shape.setAttribute('r', '2');
      }
      svg.appendChild(shape);
    }, this);
    svg.dataset.runs = String(runs.length);
    var range = runs.length ? ' (' + M.formatValue(lo, reading.decimals) + ' … ' + M.formatValue(hi, reading.decimals) + ' ' + (reading.unit || '') + ')' : '';
    box.replaceChildren(el('div', 'trend-title', this.t('trend') + ': ' + this.caption(reading) + range), svg);
  };

  root.DvsFleetView = View;
})(typeof self !== 'undefined' ? self : this);
