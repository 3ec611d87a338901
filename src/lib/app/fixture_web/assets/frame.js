// A frame inside the application page: it gets no desktop object, and a
// message it posts straight to the channel is refused.
const report = (text) => window.parent.postMessage({ frame: text }, window.location.origin);
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quarvelDesktop;
if (window.__QUARVEL_DESKTOP__) {
  report('frame has the desktop object');
} else if (!channel) {
  report('no channel in the frame');
} else {
  channel.postMessage({ command: 'desktop_offline_device_id', args: {} }).then(
    (reply) => {
      const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
      report(answer && answer.ok === false ? 'refused: ' + answer.error : 'accepted');
    },
    (error) => report('rejected: ' + String(error)));
}
