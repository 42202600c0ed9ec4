/*
 * Holds the style sheet and the script as raw string literals, which write_report copies unchanged
 * into the page. The script gives tables of class sortable a sort on their heads, and inputs of
 * class filter a search in the table whose id stands in data-table. It looks these up as soon as
 * it runs, so it must come after the tables in the page. Two cells compare as numbers when both
 * begin with one, with commas removed, so "1,234" sorts after "999"; otherwise they compare as
 * text.
 */
#include "report/page_style.h"

// The class names must match those the section writers put out. The order of the rules matters
// too: a register row can be both scan and inserted, and the later inserted rule, of equal weight,
// then gives it the orange edge. The head cells stick to the top of the scrolling table-box, not
// of the window.
const char* const kReportStyle = R"(
body{font-family:Helvetica,Arial,sans-serif;margin:2em;color:#222;max-width:1400px;overflow-wrap:break-word}
h1{margin-bottom:0}h2{border-bottom:1px solid #ccc;padding-bottom:.2em;margin-top:2em}
.sub{color:#666;margin-top:.2em}
.facts{display:grid;grid-template-columns:repeat(auto-fill,minmax(11em,1fr));gap:.6em;margin:1em 0}
.fact{background:#f4f6f8;border-radius:6px;padding:.6em .8em}.fact b{display:block;font-size:1.6em}
.ok{color:#1a7f37}.bad{color:#b42318}
.note{background:#fff8e1;border-left:4px solid #ffc857;padding:.5em .8em}
.missing{color:#666;font-style:italic}
.table-box{overflow:auto;max-width:100%;max-height:85vh}
table{border-collapse:collapse;width:100%;font-size:.9em}
table.narrow{width:auto;min-width:24em}
th,td{border-bottom:1px solid #e3e3e3;padding:.3em .5em;text-align:left;vertical-align:top;overflow-wrap:break-word}
th{overflow-wrap:normal}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums;overflow-wrap:normal}
details.more summary{cursor:pointer;color:#555}
code{font-family:Menlo,Consolas,monospace;font-size:.95em;background:#f4f6f8;padding:0 .2em;border-radius:3px}
th{background:#f4f6f8;cursor:pointer;user-select:none;position:sticky;top:0}
th.asc::after{content:" \25B2"}th.desc::after{content:" \25BC"}
tr.scan td:first-child{border-left:6px solid #9fd3f5}tr.inserted td:first-child{border-left:6px solid #ffc857}
.filter{margin:.5em 0;padding:.3em;width:20em}
.picture{overflow:auto;border:1px solid #e3e3e3;border-radius:6px;padding:.5em;max-height:80vh}
.picture svg{max-width:100%;height:auto}
.legend span{display:inline-block;margin-right:1.2em}
.swatch{display:inline-block;width:1em;height:1em;border:1px solid #888;vertical-align:middle;margin-right:.3em}
ul.list{margin:0;padding-left:1.1em}
)";

// Click a column head to sort by it; type into a table's filter to keep the
// rows holding that text (folded entries included).
const char* const kReportScript = R"(
document.querySelectorAll('table.sortable').forEach(function(t){
  t.querySelectorAll('th').forEach(function(th,i){
    th.addEventListener('click',function(){
      var asc=!th.classList.contains('asc');
      t.querySelectorAll('th').forEach(function(h){h.classList.remove('asc','desc');});
      th.classList.add(asc?'asc':'desc');
      var rows=Array.prototype.slice.call(t.tBodies[0].rows);
      rows.sort(function(a,b){
        var x=a.cells[i].textContent,y=b.cells[i].textContent,
            nx=parseFloat(x.replace(/,/g,'')),ny=parseFloat(y.replace(/,/g,''));
        var c=(!isNaN(nx)&&!isNaN(ny))?nx-ny:x.localeCompare(y);
        return asc?c:-c;});
      rows.forEach(function(r){t.tBodies[0].appendChild(r);});
    });
  });
});
document.querySelectorAll('input.filter').forEach(function(f){
  f.addEventListener('input',function(){
    var q=f.value.toLowerCase(),t=document.getElementById(f.dataset.table);
    Array.prototype.forEach.call(t.tBodies[0].rows,function(r){
      r.style.display=r.textContent.toLowerCase().indexOf(q)<0?'none':'';});
  });
});
)";
