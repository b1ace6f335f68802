// Bands for the capture tests: band i of a family, 20 CSS pixels high, is coloured
// rgb(i % 256, 40 + 16 * floor(i / 256), family 0: 200, family 1: 100), so that every row of a
// capture names the band it came from. bands(first, count, family) gives their HTML.
function bandColour(i, family) {
  return 'rgb(' + (i % 256) + ',' + (40 + 16 * Math.floor(i / 256)) + ',' + (family ? 100 : 200) + ')';
}
function bands(first, count, family) {
  const html = [];
  for (let i = first; i < first + count; ++i)
    html.push('<div style="height:20px;background:' + bandColour(i, family) + '"></div>');
  return html.join('');
}
// The browser shows a new page only once it has drawn some text.
document.addEventListener('DOMContentLoaded', () => {
  const title = document.createElement('p');
  title.textContent = document.title;
  title.style.cssText = 'position:absolute;top:100px;left:300px;margin:0;font:16px sans-serif';
  document.body.appendChild(title);
});
