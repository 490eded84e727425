// Runs in its own JavaScript world inside every document the window shows. It
// tells the program about the user's clicks, key presses and pointer moves, and
// hands over a copy of the elements' properties, so that the program can answer
// its element reads at once instead of waiting for the page. The copy is sent
// again after every edit, so a read always sees what the page shows.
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

    // A value longer than this is cut in the copy: the program stores far less,
    // and a page must not make every message megabytes long.
    var kMaxValueLength = 65536;

    function text(value) {
        var result = String(value);
        return result.length > kMaxValueLength ? result.substring(0, kMaxValueLength) : result;
    }

    // The element's value and the properties its attributes stand for (an
    // anchor's resolved "href", a hidden field's "value"), by name.
    // A property whose getter throws counts as missing; it must not cost the
    // program the whole copy.
    // A copy holds at most so many elements, properties of one element, and
    // characters of ids, names and values together (window/page_copy_bounds.h
    // in the program, which holds no more of what it gets): three million ids
    // must not become one report of many megabytes, nor its copy in the program.
    // Elements are looked at up to kMaxScannedElements, ids or not.
    var kMaxCopiedElements = 5000;
    var kMaxCopiedProperties = 64;
    var kMaxCopiedChars = 1024 * 1024;
    var kMaxScannedElements = 100000;

    function propertiesOf(element) {
        var properties = {};
        var count = 0;
        try {
            if (element.value !== undefined && element.value !== null) {
                properties.value = text(element.value);
                ++count;
            }
        } catch (ignored) {
        }
        for (var i = 0; i < element.attributes.length && count < kMaxCopiedProperties; ++i) {
            var name = element.attributes[i].name;
            if (Object.prototype.hasOwnProperty.call(properties, name)) {
                continue;
            }
            try {
                var property = element[name];
                var kind = typeof property;
                properties[name] = text(kind === 'string' || kind === 'number' ||
                                        kind === 'boolean' ? property
                                                           : element.attributes[i].value);
                ++count;
            } catch (ignored) {
            }
        }
        return properties;
    }

    function charsOf(id, properties) {
        var chars = id.length;
        for (var name in properties) {
            chars += name.length + properties[name].length;
        }
        return chars;
    }

    function snapshot() {
        var elements = {};
        var copied = 0;
        var chars = 0;
        // A walk in document order that stops at the bounds: a query for every
        // id would first gather all of them.
        var walker = document.createTreeWalker(document, NodeFilter.SHOW_ELEMENT);
        for (var scanned = 0; scanned < kMaxScannedElements && copied < kMaxCopiedElements &&
                              walker.nextNode(); ++scanned) {
            var element = walker.currentNode;
            // The first element with an id is the one the program means, as
            // getElementById would find it.
            if (!element.id || Object.prototype.hasOwnProperty.call(elements, element.id)) {
                continue;
            }
            var properties = propertiesOf(element);
            var more = charsOf(element.id, properties);
            if (chars + more > kMaxCopiedChars) {
                break;
            }
            elements[element.id] = properties;
            chars += more;
            ++copied;
        }
        var body = document.body;
        // The body's scroll size is rounded down; a fraction of a pixel left over
        // would cost the window a scroll bar, so the document's own box counts too.
        var box = document.documentElement.getBoundingClientRect();
        return {
            url: String(location.href),
            elements: elements,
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

    // Only what the user did counts: a page's own script can click, type and
    // move for nobody (element.click(), dispatched events), and the program
    // must not end, fetch or open the browser on its word.
    function listen(target, kind, handler) {
        target.addEventListener(kind, function (event) {
            if (event.isTrusted) {
                handler(event);
            }
        }, false);
    }

    // Clicks and the document's completion are reported once the page's own
    // handlers have run (a tab shown, a chart drawn), so the copy shows their
    // outcome. Key downs are reported at once: the copy must not yet hold the
    // key's character.
    listen(document, 'click', function (event) {
        setTimeout(function () { onEvent('click', event); }, 0);
    });
    listen(document, 'keydown', function (event) { onEvent('keydown', event); });
    // Only a move onto another element can change what the program does, so
    // moves within one element are not reported again.
    var lastHovered = null;
    listen(document, 'mousemove', function (event) {
        if (event.target === lastHovered) {
            return;
        }
        lastHovered = event.target;
        onEvent('mousemove', event);
    });
    // Every edit, whoever made it, refreshes the copy: the program may read at any
    // moment (a timed update, the exit, a close from a newer start) and must see
    // what the page shows. Taken while the event passes down, so a page that
    // stops it on its way up cannot keep it from the program.
    // Copies go at most kMaxCopiesPerSecond a second: a page's own script can
    // fire input events without end. Those that come meanwhile are gathered
    // into the next copy, taken when it goes, so the last state always arrives.
    var kMaxCopiesPerSecond = 10;
    var lastCopyAt = -Infinity;
    var pending = {};
    function sendSoon(type) {
        if (pending[type]) {
            return;
        }
        pending[type] = true;
        // Once the page's own handlers have run, as a formatted amount would.
        var wait = Math.max(0, lastCopyAt + 1000 / kMaxCopiesPerSecond - performance.now());
        setTimeout(function () {
            pending[type] = false;
            lastCopyAt = performance.now();
            send({ type: type });
        }, wait);
    }
    ['input', 'change', 'compositionend'].forEach(function (kind) {
        document.addEventListener(kind, function () { sendSoon('values'); }, true);
    });
    // The program's own writes (a value, a cell's text or markup) send a copy
    // too, so one sent before the write cannot be the last word. A written price
    // can change the page's height, and a page written while its window is
    // hidden renders nothing, so no resize observer would ever report it: this
    // copy is what the window is sized by when it is next shown.
    window.__priceletWritten = function () { sendSoon('written'); };
    // Asked for once the program has written and clicked what a page shown
    // again needs: the window is sized by this copy before it appears.
    window.__priceletSettle = function () { sendSoon('settled'); };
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
