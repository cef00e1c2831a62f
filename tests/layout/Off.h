// Off the layout: spaces inside the parentheses, two blanks after the type.
int  Twice( int value );
