// Tabs, chart and quote age of a market page. The price panel and the
// calculators are filled by the Pricelet program itself; this script never
// writes them.
(function ($) {
    'use strict';

    function pad(n) {
        return (n < 10 ? '0' : '') + n;
    }

    function grouped(value, decimals) {
        var parts = value.toFixed(decimals).split('.');
        parts[0] = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ',');
        return parts.join('.');
    }

    function drawChart() {
        var box = $('#price_chart');
        var url = box.data('history');
        var decimals = parseInt(box.data('decimals'), 10) || 0;
        // jqPlot measures its box: a hidden tab is drawn when it is shown.
        if (!url || !$.jqplot || !box.is(':visible')) {
            return;
        }
        $.ajax({ url: url, dataType: 'json', cache: false, timeout: 10000 })
            .done(function (doc) {
                if (!doc || !$.isArray(doc.points) || doc.points.length < 2) {
                    return;
                }
                box.empty();
                $.jqplot('price_chart', [doc.points], {
                    grid: { background: '#ffffff', borderWidth: 0, shadow: false, gridLineColor: '#eef2f7' },
                    seriesDefaults: { showMarker: false, lineWidth: 2, color: '#1e88e5', shadow: false,
                                      fill: true, fillAndStroke: true, fillColor: 'rgba(30,136,229,0.12)' },
                    axes: {
                        xaxis: {
                            min: doc.points[0][0],
                            max: doc.points[doc.points.length - 1][0],
                            numberTicks: 5,
                            tickOptions: {
                                formatter: function (format, value) {
                                    var d = new Date(value);
                                    return pad(d.getHours()) + ':' + pad(d.getMinutes());
                                }
                            }
                        },
                        yaxis: {
                            numberTicks: 5,
                            tickOptions: {
                                formatter: function (format, value) {
                                    return grouped(value, decimals > 0 ? Math.min(decimals, 2) : 0);
                                }
                            }
                        }
                    }
                });
            })
            .fail(function () {
                box.text('チャートを読み込めませんでした。');
            });
    }

    // A live price is as old as the exchange's quote, which may be minutes
    // behind when exchanges refuse or fail: say so beside the price.
    function quoteAgeText(market) {
        if (market.age === null || market.age === undefined) {
            return '価格を取得できていません';
        }
        var minutes = Math.floor(market.age / 60);
        var text = minutes < 1 ? '1分以内の価格' : minutes + '分前の価格';
        return market.stale ? text + '（古い価格）' : text;
    }

    function showQuoteAge() {
        var cell = $('#quote_age');
        var url = cell.data('status');
        if (!url) {
            return;
        }
        $.ajax({ url: url, dataType: 'json', cache: false, timeout: 10000 })
            .done(function (doc) {
                var market = doc && doc.markets ? doc.markets[cell.data('market')] : null;
                // Simulated prices are always current, but they are no
                // market's: say so plainly, wherever the price is shown.
                if (doc && doc.source === 'simulated') {
                    cell.text('シミュレーション価格').removeClass('stale')
                        .attr('title', '取引所の実際の価格ではありません');
                    return;
                }
                if (!market || doc.source !== 'live') {
                    cell.text('').removeClass('stale').removeAttr('title');
                    return;
                }
                cell.text(quoteAgeText(market))
                    .toggleClass('stale', !!market.stale)
                    .attr('title', market.provider ? market.provider + 'の価格' : '');
            })
            .fail(function () {
                cell.text('').removeClass('stale').removeAttr('title');
            });
    }

    // The program keeps the page loaded in a hidden window all day: while no one
    // can see it, nothing is fetched or redrawn, and the moment it is shown
    // again both are brought up to date.
    var refreshes = [];
    function refreshWhileShown(work, periodMs) {
        var refresh = { work: work, periodMs: periodMs, timer: null };
        refreshes.push(refresh);
        if (!document.hidden) {
            refresh.timer = window.setInterval(work, periodMs);
        }
    }
    document.addEventListener('visibilitychange', function () {
        $.each(refreshes, function (i, refresh) {
            if (document.hidden) {
                window.clearInterval(refresh.timer);
                refresh.timer = null;
            } else if (refresh.timer === null) {
                refresh.work();
                refresh.timer = window.setInterval(refresh.work, refresh.periodMs);
            }
        });
    }, false);

    $(function () {
        showQuoteAge();
        refreshWhileShown(showQuoteAge, 15000);
        $('#tabs').tabs({
            activate: function (event, ui) {
                if (ui.newPanel.attr('id') === 'tab_chart') {
                    drawChart();
                }
            }
        });
        drawChart();
        refreshWhileShown(drawChart, 60000);
    });
}(jQuery));
