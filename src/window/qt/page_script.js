// Runs in its own JavaScript world inside every document the window shows. It
// tells the program about clicks, key presses and pointer moves, and hands over
// the values the program reads, so that the program can answer its element reads
// at once from the latest copy instead of waiting for the page.
(function () {
    'use strict';
    if (window.__priceletReporter) {
        return;
    }
    window.__priceletReporter = true;

    var bridge = null;
    var waiting = [];
    // Tells this document's messages apart from those of the document before it.
    var documentToken = String(Date.now()) + '.' + String(Math.random());

    function describe(element) {
        if (!element || element.nodeType !== 1) {
            return null;
        }
        var description = { id: element.id || '', tag: element.tagName || '' };
        if (String(element.tagName).toLowerCase() === 'a' && typeof element.href === 'string') {
            description.href = element.href;
        }
        return description;
    }

    function snapshot() {
        var values = {};
        var fields = document.querySelectorAll('input[id], textarea[id], select[id]');
        for (var i = 0; i < fields.length; ++i) {
            var field = fields[i];
            // The first element with an id is the one the program means, as
            // getElementById would find it.
            if (!Object.prototype.hasOwnProperty.call(values, field.id)) {
                values[field.id] = String(field.value);
            }
        }
        var body = document.body;
        // The body's scroll size is rounded down; a fraction of a pixel left over
        // would cost the window a scroll bar, so the document's own box counts too.
        var box = document.documentElement.getBoundingClientRect();
        return {
            url: String(location.href),
            values: values,
            scrollWidth: body ? Math.max(body.scrollWidth, Math.ceil(box.width)) : 0,
            scrollHeight: body ? Math.max(body.scrollHeight, Math.ceil(box.height)) : 0
        };
    }

    function send(message) {
        message.snapshot = snapshot();
        message.document = documentToken;
        var text = JSON.stringify(message);
        if (bridge) {
            bridge.report(text);
        } else {
            waiting.push(text);
        }
    }

    function onEvent(kind, event) {
        var source = describe(event.target);
        var message = { type: kind, source: source, parent: null, enter: false };
        if (source) {
            message.parent = describe(event.target.parentElement);
        }
        if (kind === 'keydown') {
            message.enter = event.key === 'Enter' || event.keyCode === 13;
        }
        send(message);
    }

    // Clicks and the document's completion are reported once the page's own
    // handlers have run (a tab shown, a chart drawn), so the copy shows their
    // outcome. Key downs are reported at once: the copy must not yet hold the
    // key's character.
    document.addEventListener('click', function (event) {
        setTimeout(function () { onEvent('click', event); }, 0);
    }, false);
    document.addEventListener('keydown', function (event) { onEvent('keydown', event); }, false);
    // Only a move onto another element can change what the program does, so
    // moves within one element are not reported again.
    var lastHovered = null;
    document.addEventListener('mousemove', function (event) {
        if (event.target === lastHovered) {
            return;
        }
        lastHovered = event.target;
        onEvent('mousemove', event);
    }, false);
    window.addEventListener('load', function () {
        setTimeout(function () {
            send({ type: 'complete' });
            watchLateLayout();
        }, 0);
    }, false);

    // A page may still grow once it has loaded (a chart drawn from data fetched
    // afterwards); for a short while such changes of the body's size are reported
    // so the window can follow them.
    var kLateLayoutMs = 2000;
    function watchLateLayout() {
        if (!document.body || typeof ResizeObserver !== 'function') {
            return;
        }
        var last = snapshot();
        var observer = new ResizeObserver(function () {
            var now = snapshot();
            if (now.scrollWidth !== last.scrollWidth || now.scrollHeight !== last.scrollHeight) {
                last = now;
                send({ type: 'resize' });
            }
        });
        observer.observe(document.body);
        setTimeout(function () { observer.disconnect(); }, kLateLayoutMs);
    }

    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.pricelet;
        for (var i = 0; i < waiting.length; ++i) {
            bridge.report(waiting[i]);
        }
        waiting = [];
    });
})();
