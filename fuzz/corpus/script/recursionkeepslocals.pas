function Fact(n: Integer): Int64;
begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end;
function Fib(n: Integer): Integer;
var a, b: Integer;
begin
  if n < 2 then begin Result := n; Exit end;
  a := Fib(n - 1); b := Fib(n - 2); Result := a + b;
end;
function Digits(n: Integer): string;
begin if n < 10 then Result := IntToStr(n) else Result := Digits(n div 10) + ',' + IntToStr(n mod 10) end;
